#include "player/chat/chatmarkup.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The reply's markup without the span that keeps its white space.
QString inner(const QString &markdown)
{
    const QString open = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    const QString close = QStringLiteral("</span>");
    const QString rich = ChatMarkup::richText(markdown);
    EXPECT_TRUE(rich.startsWith(open) && rich.endsWith(close)) << rich.toStdString();
    // The code tag is compared without its font, which is only a matter of looks.
    return rich.mid(open.size(), rich.size() - open.size() - close.size())
        .replace(QStringLiteral("<code style=\"font-family: monospace;\">"), QStringLiteral("<code>"));
}

TEST(ChatMarkup, InlineMarkdownBecomesOurOwnMarkup)
{
    struct Case {
        const char *markdown;
        const char *rich;
    };
    const Case cases[] = {
        {"plain words", "plain words"},
        {"**bold** and __also__", "<b>bold</b> and <b>also</b>"},
        {"*em* and _em_", "<i>em</i> and <i>em</i>"},
        {"***both***", "<b><i>both</i></b>"},
        {"*an **inner** part*", "<i>an <b>inner</b> part</i>"},
        {"**an *inner* part**", "<b>an <i>inner</i> part</b>"},
        {"call `f(x)` now", "call <code>f(x)</code> now"},
        {"`` a `tick` ``", "<code>a `tick`</code>"},
        {"`**not bold**`", "<code>**not bold**</code>"},
        {"see [the docs](https://example.com/a?b=1&c=2)",
         "see <a href=\"https://example.com/a?b=1&amp;c=2\">the docs</a>"},
        {"[**strong** link](http://example.com)", "<a href=\"http://example.com\"><b>strong</b> link</a>"},
        {"line one\nline two", "line one<br>line two"},
        {"keeps  two spaces", "keeps  two spaces"},
        // Markup that does not close shows as it is.
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"**unclosed", "**unclosed"},
        {"snake_case_name", "snake_case_name"},
        {"a `tick", "a `tick"},
        {"[no link] here", "[no link] here"},
        {"\\*escaped\\*", "*escaped*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(inner(QString::fromUtf8(c.markdown)).toStdString(), c.rich);
    }
}

// Whatever the reply holds, what reaches the rich-text view loads nothing and links
// nowhere but http and https.
TEST(ChatMarkup, RawHtmlImagesAndOtherLinksAreOnlyText)
{
    struct Case {
        const char *markdown;
        const char *rich;
    };
    const Case cases[] = {
        {"<img src=\"http://127.0.0.1:9/x.png\">", "&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;"},
        {"<b>raw</b> & <script>alert(1)</script>", "&lt;b&gt;raw&lt;/b&gt; &amp; &lt;script&gt;alert(1)&lt;/script&gt;"},
        {"![a chart](http://127.0.0.1:9/chart.png)", "a chart"},
        {"[click](javascript:alert(1))", "click"},
        {"[mail](mailto:a@b.c) [file](file:///etc/passwd) [rel](/local)", "mail file rel"},
        // Not a valid address, so no link at all.
        {"[quote](https://e.com/\"onmouseover=\"x)", "quote"},
        {"**<i>inside</i>**", "<b>&lt;i&gt;inside&lt;/i&gt;</b>"},
        {"`<img src=x>`", "<code>&lt;img src=x&gt;</code>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        const QString rich = inner(QString::fromUtf8(c.markdown));
        EXPECT_EQ(rich.toStdString(), c.rich);

        QTextDocument document;
        document.setHtml(ChatMarkup::richText(QString::fromUtf8(c.markdown)));
        EXPECT_FALSE(document.toHtml().contains(QStringLiteral("<img"))) << document.toHtml().toStdString();
    }
}

// A reply of many nested delimiters of every kind: each opener closes at the first
// closer of its kind, which keeps the nesting shallow whatever the reply holds.
TEST(ChatMarkup, ManyNestedDelimitersStayShallowAndQuick)
{
    const QStringList kinds{"**", "*", "__", "_"};
    QString opening, closing;
    for (int i = 0; i < 5000; ++i) {
        opening += kinds[i % 4] + QStringLiteral("a ");
        closing = QStringLiteral(" a") + kinds[i % 4] + closing;
    }
    QElapsedTimer timer;
    timer.start();
    const QString rich = inner(opening + QStringLiteral("x") + closing);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_LT(rich.count(QStringLiteral("<i>")) + rich.count(QStringLiteral("<b>")), 10);
}

TEST(ChatMarkup, OnlyWebAddressesOpen)
{
    struct Case {
        const char *url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/page", true}, {"http://example.com", true},  {"HTTPS://EXAMPLE.COM", true},
        {"javascript:alert(1)", false},     {"file:///etc/passwd", false}, {"mailto:a@b.c", false},
        {"https://", false},                {"/relative/path", false},     {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ChatMarkup::isOpenableLink(QUrl(QString::fromUtf8(c.url))), c.opens);
    }
}

} // namespace
} // namespace quillora
