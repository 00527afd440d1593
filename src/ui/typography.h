#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The text styles views use, from the large title down to the second caption, with
// monospaced and serif variants of any of them. Sizes are pixels, matching the
// point sizes of the layouts one to one. QML reaches it as the singleton `Typography`.
class Typography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont title2 READ title2 CONSTANT)
    Q_PROPERTY(QFont title3 READ title3 CONSTANT)
    Q_PROPERTY(QFont headline READ headline CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont callout READ callout CONSTANT)
    Q_PROPERTY(QFont subheadline READ subheadline CONSTANT)
    Q_PROPERTY(QFont footnote READ footnote CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont caption2 READ caption2 CONSTANT)
public:
    enum class TextStyle {
        LargeTitle,
        Title,
        Title2,
        Title3,
        Headline,
        Body,
        Callout,
        Subheadline,
        Footnote,
        Caption,
        Caption2,
    };
    Q_ENUM(TextStyle)

    using QObject::QObject;

    static QFont font(TextStyle style);

    QFont largeTitle() const { return font(TextStyle::LargeTitle); }
    QFont title() const { return font(TextStyle::Title); }
    QFont title2() const { return font(TextStyle::Title2); }
    QFont title3() const { return font(TextStyle::Title3); }
    QFont headline() const { return font(TextStyle::Headline); }
    QFont body() const { return font(TextStyle::Body); }
    QFont callout() const { return font(TextStyle::Callout); }
    QFont subheadline() const { return font(TextStyle::Subheadline); }
    QFont footnote() const { return font(TextStyle::Footnote); }
    QFont caption() const { return font(TextStyle::Caption); }
    QFont caption2() const { return font(TextStyle::Caption2); }

    // The same size and weight in the monospaced family.
    Q_INVOKABLE static QFont monospaced(const QFont &style);
    // The same size and weight in the serif family.
    Q_INVOKABLE static QFont serif(const QFont &style);
};

} // namespace quillora
