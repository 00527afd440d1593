/*
 * Pins the exact texts of DateStyle and RelativeTime for one fixed moment. The zone comes from TZ,
 * set before each test, and the language from the locale passed to each call, so the machine's own
 * settings don't matter.
 */
#include "base/datestyle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quillora {
namespace {

// Dates in American English on UTC, whatever this machine's own are. ICU reads the
// time zone once, so each test sets it before its first date.
class DateStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset makes the C library take up the changed TZ.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    const QLocale english{QLocale::English, QLocale::UnitedStates};
    // 2026-03-15 12:00:05 UTC.
    static constexpr std::int64_t moment = 1773576005;
};

TEST_F(DateStyleTest, TheFourPairsOfTheLivePages)
{
    using Length = DateStyle::Length;
    // ICU puts a narrow no-break space, U+202F, before PM; a plain space there would not compare
    // equal. Medium time has the seconds, Short leaves them out.
    const struct {
        const char *use;
        Length date, time;
        const char16_t *text;
    } cases[] = {
        {"copy text and coverage timeline", Length::Short, Length::Medium, u"3/15/26, 12:00:05\u202FPM"},
        {"brief footer and history range", Length::Medium, Length::Short, u"Mar 15, 2026, 12:00\u202FPM"},
        {"coverage bundle", Length::Medium, Length::Medium, u"Mar 15, 2026, 12:00:05\u202FPM"},
        {"history rows", Length::Short, Length::Short, u"3/15/26, 12:00\u202FPM"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateStyle::dateTime(moment, c.date, c.time, english), QString::fromUtf16(c.text)) << c.use;
    EXPECT_EQ(DateStyle::date(moment, Length::Medium, english), QStringLiteral("Mar 15, 2026"));
    // Same moment and length in another locale: German Medium is all digits.
    EXPECT_EQ(DateStyle::date(moment, Length::Medium, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("15.03.2026"));
}

TEST_F(DateStyleTest, RelativeTimesTakeTheLargestWholeUnit)
{
    // Parts of a unit are dropped, not rounded: 90 minutes are 1.5 hours and read "1 hr.", a day
    // and an hour read "1 day".
    constexpr std::int64_t minute = 60, hour = 3600, day = 86400;
    const struct {
        std::int64_t ago;
        const char *text;
    } cases[] = {
        {0, "0 sec. ago"},          {45, "45 sec. ago"},        {59, "59 sec. ago"},
        {2 * minute, "2 min. ago"}, {90 * minute, "1 hr. ago"}, {5 * hour, "5 hr. ago"},
        {day + hour, "1 day ago"},  {3 * day, "3 days ago"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RelativeTime::text(moment - c.ago, moment, english).toStdString(), std::string(c.text)) << c.ago;
}

} // namespace
} // namespace quillora
