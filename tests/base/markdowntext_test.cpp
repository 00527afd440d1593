/*
 * Feeds small Markdown texts to MarkdownText::blocksHtml and compares the HTML as a whole string,
 * so a stray space or an unclosed tag fails too. One table covers how lines group into blocks, the
 * other how markup in the input is escaped.
 */
#include "base/markdowntext.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Code is compared without its font, which is only a matter of looks.
std::string blocks(const char *markdown)
{
    // Matches this exact opening tag; code with any other style stays as it is and the comparison
    // fails.
    return MarkdownText::blocksHtml(QString::fromUtf8(markdown))
        .replace(QStringLiteral("<code style=\"font-family: monospace;\">"), QStringLiteral("<code>"))
        .toStdString();
}

TEST(MarkdownText, ABriefsHeadingsListsAndParagraphsBecomeTheirBlocks)
{
    // Several rows mark a limit: six hashes make a heading and seven are text, and a hash without
    // a space after it is text. "1." and "2)" belong to one list, while a number after a bullet
    // closes the first list and opens a second. A single line break inside a paragraph, item or
    // quote becomes a space.
    const struct {
        const char *name;
        const char *markdown;
        const char *rich;
    } cases[] = {
        {"headings", "# Election night\n## Key moments\n###### Small",
         "<h1>Election night</h1><h2>Key moments</h2><h6>Small</h6>"},
        {"closing_hashes", "## Summary ##", "<h2>Summary</h2>"},
        {"no_space_is_no_heading", "#hashtag", "<p>#hashtag</p>"},
        {"seven_hashes_are_text", "####### seven", "<p>####### seven</p>"},
        {"bullets", "- first\n* second\n+ third", "<ul><li>first</li><li>second</li><li>third</li></ul>"},
        {"numbered", "1. one\n2) two", "<ol><li>one</li><li>two</li></ol>"},
        {"a_list_then_another_kind", "- a\n1. b", "<ul><li>a</li></ul><ol><li>b</li></ol>"},
        {"an_item_goes_on_on_the_next_line", "- a long\n  item", "<ul><li>a long item</li></ul>"},
        {"a_paragraph_flows_and_a_blank_line_ends_it", "one\ntwo\n\nthree", "<p>one two</p><p>three</p>"},
        {"a_paragraph_after_a_list", "- item\n\nAfter.", "<ul><li>item</li></ul><p>After.</p>"},
        {"rules", "above\n\n---\n* * *\nbelow", "<p>above</p><hr/><hr/><p>below</p>"},
        {"block_quote", "> said on air\n> twice\nafter", "<blockquote><p>said on air twice</p></blockquote><p>after</p>"},
        {"inline_markup_inside", "## The **vote**\n- [source](https://example.com) and `code`",
         "<h2>The <b>vote</b></h2><ul><li><a href=\"https://example.com\">source</a> and <code>code</code></li></ul>"},
        {"windows_line_ends", "# A\r\nB", "<h1>A</h1><p>B</p>"},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blocks(c.markdown), c.rich);
    }
}

// Whatever a provider wrote, what reaches the view is our own markup: raw HTML and
// images show as text.
TEST(MarkdownText, RawHtmlAndImagesInAnyBlockAreOnlyText)
{
    // Tags are kept but escaped, quotes included. An image leaves just its alternative text, so
    // ![chart](...) becomes "chart" and its address is gone.
    const struct {
        const char *markdown;
        const char *rich;
    } cases[] = {
        {"# <img src=\"http://127.0.0.1:9/x.png\">", "<h1>&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;</h1>"},
        {"- <script>alert(1)</script>", "<ul><li>&lt;script&gt;alert(1)&lt;/script&gt;</li></ul>"},
        {"> ![chart](http://127.0.0.1:9/c.png)", "<blockquote><p>chart</p></blockquote>"},
        {"<h1>raw</h1>", "<p>&lt;h1&gt;raw&lt;/h1&gt;</p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(blocks(c.markdown), c.rich);
        // Escaped text reads &lt;img and doesn't match, so this finds a real image tag whatever
        // the expected text in the table says.
        EXPECT_FALSE(MarkdownText::blocksHtml(QString::fromUtf8(c.markdown)).contains(QStringLiteral("<img")));
    }
}

} // namespace
} // namespace quillora
