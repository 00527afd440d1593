#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// An assistant reply's inline Markdown as rich text the chat can show safely (see
// MarkdownText, which draws it). Every
// character of the reply is escaped; the only markup emitted is our own: emphasis,
// strong, code, links whose address is http or https, and line breaks, inside one
// span that keeps the reply's white space. Raw HTML shows as its characters and an
// image shows its description, so nothing in a reply can load anything. Markup
// that does not close shows literally. QML reaches it as the singleton `ChatMarkup`.
class ChatMarkup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString richText(const QString &markdown);
    // Whether a reply's link may be opened: an http or https address with a host.
    Q_INVOKABLE static bool isOpenableLink(const QUrl &url);
};

} // namespace quillora
