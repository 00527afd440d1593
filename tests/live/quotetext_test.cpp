/*
 * Checks the text put on the clipboard for one quote and for a list of them, down to each line
 * feed and special space. The fixture fixes the time zone and passes the locale explicitly, since
 * the capture time is written in local form. Each test builds its quotes through the same helper,
 * so only text, stream title and time vary.
 */
#include "live/quotetext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quillora {
namespace {

// Copy texts in American English on UTC, byte for byte.
class QuoteTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset() makes the C library read the new TZ value; without UTC the expected 2:30:07 PM
        // would depend on the machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    static LiveQuote quote(const QString &text, const QString &title, std::int64_t createdAt)
    {
        LiveQuote made;
        made.id = QStringLiteral("Q-") + title;
        made.text = text;
        made.streamTitle = title;
        made.sourceURL = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
        made.createdAt = createdAt;
        return made;
    }
    const QLocale english{QLocale::English, QLocale::UnitedStates};
};

// Quotation marks inside the text are copied as they are, neither escaped nor changed. The space
// before PM is U+202F, a narrow no-break space, so an ordinary space in its place fails the test.
TEST_F(QuoteTextTest, AQuoteIsItsTextInQuotesTheStreamAndTimeThenItsSource)
{
    const struct {
        const char *name;
        QString text;
        const char16_t *copied;
    } cases[] = {
        {"plain", QStringLiteral("Rates stay where they are."),
         u"\"Rates stay where they are.\"\n\u2014 Fed Live, captured 3/15/26, 2:30:07\u202FPM\n"
         u"Source: https://www.youtube.com/watch?v=abcdefghijk"},
        {"with_quotation_marks", QStringLiteral("She said \"not yet\" twice."),
         u"\"She said \"not yet\" twice.\"\n\u2014 Fed Live, captured 3/15/26, 2:30:07\u202FPM\n"
         u"Source: https://www.youtube.com/watch?v=abcdefghijk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 2026-03-15 14:30:07 UTC
        EXPECT_EQ(quoteCopyText(quote(c.text, QStringLiteral("Fed Live"), 1773585007), english), QString::fromUtf16(c.copied));
    }
}

TEST_F(QuoteTextTest, CopyAllPutsTheOlderFirstWithARuleBetweenAndNoLineFeedAtTheEnd)
{
    // The second quote is 60 s later, so its time reads 2:31:07. The list is given oldest first
    // and the text keeps that order.
    const std::vector<LiveQuote> quotes{quote(QStringLiteral("First."), QStringLiteral("A"), 1773585007),
                                        quote(QStringLiteral("Second."), QStringLiteral("B"), 1773585067)};
    EXPECT_EQ(copyAllText(quotes, english),
              QString::fromUtf16(u"\"First.\"\n\u2014 A, captured 3/15/26, 2:30:07\u202FPM\n"
                                 u"Source: https://www.youtube.com/watch?v=abcdefghijk\n\n---\n\n"
                                 u"\"Second.\"\n\u2014 B, captured 3/15/26, 2:31:07\u202FPM\n"
                                 u"Source: https://www.youtube.com/watch?v=abcdefghijk"));
    // No quotes give an empty text, without a stray rule.
    EXPECT_EQ(copyAllText({}, english), QString());
}

} // namespace
} // namespace quillora
