/*
 * Hands the drawing and the link check to MarkdownText, adding only a styled span around the drawn
 * text.
 */
#include "player/chat/chatmarkup.h"

#include "base/markdowntext.h"

namespace quillora {

QString ChatMarkup::richText(const QString &markdown)
{
    return QStringLiteral("<span style=\"white-space: pre-wrap;\">") + MarkdownText::inlineHtml(markdown)
           + QStringLiteral("</span>");
}

bool ChatMarkup::isOpenableLink(const QUrl &url)
{
    return MarkdownText::isOpenableLink(url);
}

} // namespace quillora
