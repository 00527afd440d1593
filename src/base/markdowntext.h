#pragma once

#include <QString>
#include <QUrl>

// Markdown as rich text a view can show safely. Every character of the text is
// escaped; the only markup emitted is our own, so raw HTML shows as its characters
// and an image shows its description: nothing in the text can load anything. Markup
// that does not close shows literally.
namespace quillora::MarkdownText {

// Inline Markdown: emphasis, strong, code, links whose address is http or https, and
// line breaks.
QString inlineHtml(const QString &markdown);
// A document: headings ("#" to "######"), bullet and numbered lists, block quotes,
// rules and paragraphs, with the inline Markdown inside each block. Lines of a
// paragraph flow together.
QString blocksHtml(const QString &markdown);
// Whether a link may be opened: an http or https address with a host.
bool isOpenableLink(const QUrl &url);

} // namespace quillora::MarkdownText
