#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// Icons are named by the symbol names the design uses ("camera.fill",
// "xmark.circle.fill"); one table maps each to a glyph of the Material Icons font,
// which `Icon { name: ... }` draws. QML reaches it as the singleton `Symbols`.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;

    // The font family that holds every glyph of the table.
    static QString fontFamily();
    // The code point for `name`; nothing for a name the table lacks.
    static std::optional<char32_t> codepoint(QStringView name);
    // The glyph as text; a name the table lacks gives the question-mark glyph and a
    // warning, so a missing entry shows on screen instead of an empty space.
    static QString glyph(QStringView name);
    // Every name in the table, in table order.
    static QStringList names();

    Q_INVOKABLE QString glyphFor(const QString &name) const { return glyph(name); }
    Q_INVOKABLE bool has(const QString &name) const { return codepoint(name).has_value(); }
};

} // namespace quillora
