#include "base/markdowntext.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quillora {
namespace {

// ---- inline: emphasis, strong, code, links ----

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && (c.isPunct() || QStringView(u"$+<=>^`|~").contains(c));
}

void appendEscaped(QString &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("<br>");
            break;
        case u'\n': out += QStringLiteral("<br>"); break;
        default: out += c;
        }
    }
}

qsizetype runLength(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end] == text[at])
        ++end;
    return end - at;
}

// A code span opening at `at`: its content and where it ends, or none when no run
// of as many backticks closes it.
struct CodeSpan {
    QStringView content;
    qsizetype end;
};

std::optional<CodeSpan> codeSpanAt(QStringView text, qsizetype at)
{
    const qsizetype ticks = runLength(text, at);
    for (qsizetype j = at + ticks; j < text.size();) {
        if (text[j] != u'`') {
            ++j;
            continue;
        }
        const qsizetype run = runLength(text, j);
        if (run == ticks)
            return CodeSpan{text.sliced(at + ticks, j - at - ticks), j + run};
        j += run;
    }
    return std::nullopt;
}

// Where the unit at `at` ends when looking past it for a closing delimiter: an
// escape and a code span are one unit each.
qsizetype nextUnit(QStringView text, qsizetype at)
{
    if (text[at] == u'\\' && at + 1 < text.size() && isAsciiPunctuation(text[at + 1]))
        return at + 2;
    if (text[at] == u'`') {
        if (auto span = codeSpanAt(text, at))
            return span->end;
        return at + runLength(text, at);
    }
    return at + 1;
}

// The start of `count` delimiters `mark` that close an emphasis opened just before
// `from`: a run of exactly that many, or of three or more (its last ones close),
// that follows text other than white space. -1 when none does.
qsizetype closingDelimiter(QStringView text, qsizetype from, QChar mark, qsizetype count)
{
    for (qsizetype j = from; j < text.size();) {
        if (text[j] != mark) {
            j = nextUnit(text, j);
            continue;
        }
        const qsizetype run = runLength(text, j);
        const bool fits = run == count || run >= 3;
        const bool afterText = j > from && !text[j - 1].isSpace();
        const bool wordEnds = mark != u'_' || j + run >= text.size() || !text[j + run].isLetterOrNumber();
        if (fits && afterText && wordEnds)
            return j + run - count;
        j += run;
    }
    return -1;
}

// "[text](destination)" opening at `at`.
struct Link {
    QStringView text;
    QStringView destination;
    qsizetype end;
};

std::optional<Link> linkAt(QStringView text, qsizetype at)
{
    int depth = 0;
    qsizetype close = -1;
    for (qsizetype j = at; j < text.size() && close < 0;) {
        if (text[j] == u'[')
            ++depth;
        else if (text[j] == u']' && --depth == 0)
            close = j;
        j = close < 0 ? nextUnit(text, j) : j;
    }
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != u'(')
        return std::nullopt;
    int parens = 0;
    for (qsizetype j = close + 2; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c.isSpace())
            return std::nullopt;
        if (c == u'(') {
            ++parens;
        } else if (c == u')' && parens-- == 0) {
            return Link{text.sliced(at + 1, close - at - 1), text.sliced(close + 2, j - close - 2), j + 1};
        }
    }
    return std::nullopt;
}

QString render(QStringView text, bool linksAllowed);

void appendCode(QString &out, QStringView content)
{
    QString code = content.toString();
    code.replace(u'\n', u' ');
    // One space on each side is padding, as long as the code is not only spaces.
    if (code.size() >= 2 && code.front() == u' ' && code.back() == u' ' && !code.trimmed().isEmpty())
        code = code.sliced(1, code.size() - 2);
    out += QStringLiteral("<code style=\"font-family: monospace;\">");
    appendEscaped(out, code);
    out += QStringLiteral("</code>");
}

void appendLink(QString &out, const Link &link, bool isImage, bool linksAllowed)
{
    const QUrl url(link.destination.toString(), QUrl::StrictMode);
    // An image shows its description only: a reply never makes the chat load anything.
    if (isImage || !linksAllowed || !MarkdownText::isOpenableLink(url)) {
        out += render(link.text, false);
        return;
    }
    out += QStringLiteral("<a href=\"");
    appendEscaped(out, url.toString(QUrl::FullyEncoded));
    out += QStringLiteral("\">") + render(link.text, false) + QStringLiteral("</a>");
}

// Emphasis opening at `at`, appended with its content; false when the delimiters
// open nothing and show as they are.
bool appendEmphasis(QString &out, QStringView text, qsizetype &at, bool linksAllowed)
{
    const QChar mark = text[at];
    const qsizetype run = runLength(text, at);
    const qsizetype after = at + run;
    const bool opensText = after < text.size() && !text[after].isSpace();
    const bool wordStarts = mark != u'_' || at == 0 || !text[at - 1].isLetterOrNumber();
    if (!opensText || !wordStarts)
        return false;
    const qsizetype count = run >= 2 ? 2 : 1;
    const qsizetype innerStart = at + count;
    const qsizetype close = closingDelimiter(text, innerStart, mark, count);
    if (close < 0)
        return false;
    const QString tag = count == 2 ? QStringLiteral("b") : QStringLiteral("i");
    out += u'<' + tag + u'>' + render(text.sliced(innerStart, close - innerStart), linksAllowed) + QStringLiteral("</")
           + tag + u'>';
    at = close + count;
    return true;
}

QString render(QStringView text, bool linksAllowed)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            appendEscaped(out, text.sliced(i + 1, 1));
            i += 2;
        } else if (c == u'`') {
            if (auto span = codeSpanAt(text, i)) {
                appendCode(out, span->content);
                i = span->end;
            } else {
                const qsizetype run = runLength(text, i);
                appendEscaped(out, text.sliced(i, run));
                i += run;
            }
        } else if ((c == u'[' || (c == u'!' && i + 1 < text.size() && text[i + 1] == u'[')) && linksAllowed) {
            const bool isImage = c == u'!';
            if (auto link = linkAt(text, isImage ? i + 1 : i)) {
                appendLink(out, *link, isImage, linksAllowed);
                i = link->end;
            } else {
                appendEscaped(out, text.sliced(i, 1));
                ++i;
            }
        } else if (c == u'*' || c == u'_') {
            if (!appendEmphasis(out, text, i, linksAllowed)) {
                const qsizetype run = runLength(text, i);
                appendEscaped(out, text.sliced(i, run));
                i += run;
            }
        } else {
            appendEscaped(out, text.sliced(i, 1));
            ++i;
        }
    }
    return out;
}


// ---- blocks: headings, lists, quotes, rules, paragraphs ----

const QRegularExpression kHeading(QStringLiteral("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
const QRegularExpression kRule(QStringLiteral("^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$"));
const QRegularExpression kBullet(QStringLiteral("^ {0,3}[-*+][ \\t]+(.*)$"));
const QRegularExpression kNumbered(QStringLiteral("^ {0,3}\\d{1,9}[.)][ \\t]+(.*)$"));
const QRegularExpression kQuote(QStringLiteral("^ {0,3}>[ \\t]?(.*)$"));

// Builds the document block by block; an open list item or paragraph gathers the
// lines that continue it.
class BlockWriter {
public:
    void heading(int level, const QString &text)
    {
        closeAll();
        m_html += QStringLiteral("<h%1>%2</h%1>").arg(level).arg(MarkdownText::inlineHtml(text));
    }
    void rule()
    {
        closeAll();
        m_html += QStringLiteral("<hr/>");
    }
    void listItem(const QString &list, const QString &text)
    {
        closeParagraph();
        closeQuote();
        if (m_list != list) {
            closeList();
            m_list = list;
            m_html += u'<' + list + u'>';
        }
        closeItem();
        m_item = {text};
    }
    // A line of a block quote: its lines flow into paragraphs of their own.
    void quoteLine(const QString &text)
    {
        if (!m_inQuote) {
            closeParagraph();
            closeList();
            m_inQuote = true;
            m_html += QStringLiteral("<blockquote>");
        }
        if (text.trimmed().isEmpty())
            closeParagraph();
        else
            m_paragraph.append(text.trimmed());
    }
    // A line of text: it continues a list item, or a paragraph.
    void text(const QString &line)
    {
        if (!m_item.isEmpty()) {
            m_item.append(line.trimmed());
            return;
        }
        closeItem();
        closeList();
        closeQuote();
        m_paragraph.append(line.trimmed());
    }
    void blankLine()
    {
        closeParagraph();
        closeItem();
        closeQuote();
        // A list goes on after a blank line only when another item follows; closing it
        // here keeps a paragraph after it out of it.
        closeList();
    }
    QString finish()
    {
        closeAll();
        return m_html;
    }

private:
    void closeParagraph()
    {
        if (m_paragraph.isEmpty())
            return;
        m_html += QStringLiteral("<p>") + MarkdownText::inlineHtml(m_paragraph.join(u' ')) + QStringLiteral("</p>");
        m_paragraph.clear();
    }
    void closeItem()
    {
        if (m_item.isEmpty())
            return;
        m_html += QStringLiteral("<li>") + MarkdownText::inlineHtml(m_item.join(u' ')) + QStringLiteral("</li>");
        m_item.clear();
    }
    void closeList()
    {
        closeItem();
        if (m_list.isEmpty())
            return;
        m_html += QStringLiteral("</") + m_list + u'>';
        m_list.clear();
    }
    void closeQuote()
    {
        if (!m_inQuote)
            return;
        closeParagraph();
        m_html += QStringLiteral("</blockquote>");
        m_inQuote = false;
    }
    void closeAll()
    {
        closeParagraph();
        closeList();
        closeQuote();
    }

    QString m_html;
    QStringList m_paragraph;
    QStringList m_item;
    QString m_list; // "ul", "ol" or none
    bool m_inQuote = false;
};

} // namespace

QString MarkdownText::inlineHtml(const QString &markdown)
{
    return render(markdown, true);
}

bool MarkdownText::isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString MarkdownText::blocksHtml(const QString &markdown)
{
    BlockWriter writer;
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : text.split(u'\n')) {
        QRegularExpressionMatch match;
        if (line.trimmed().isEmpty())
            writer.blankLine();
        else if ((match = kHeading.match(line)).hasMatch())
            writer.heading(int(match.capturedLength(1)), match.captured(2));
        else if (kRule.match(line).hasMatch())
            writer.rule();
        else if ((match = kBullet.match(line)).hasMatch())
            writer.listItem(QStringLiteral("ul"), match.captured(1));
        else if ((match = kNumbered.match(line)).hasMatch())
            writer.listItem(QStringLiteral("ol"), match.captured(1));
        else if ((match = kQuote.match(line)).hasMatch())
            writer.quoteLine(match.captured(1));
        else
            writer.text(line);
    }
    return writer.finish();
}

} // namespace quillora
