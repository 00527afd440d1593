/*
 * Checks the helpers that turn a video's raw fields into the texts and the progress bar of a
 * library row. Each test runs a table of inputs and expected results through one helper, and the
 * streamed message names the input that failed. Where a helper may have nothing to show, its
 * result tests false, which the tables write as nullptr or a negative number. The tests share no
 * state, so a case can be added on its own.
 */
#include "library/libraryrowformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quillora {
namespace {

using namespace libraryrow;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(LibraryRowFormatTest, TheTitleLosesOneTrailingVideoExtension)
{
    // Matching ignores case and takes off one extension, so "a.mp4.mov" keeps its ".mp4". Audio
    // extensions stay, and a bare "mp4" has no dot before it.
    const struct {
        const char *title;
        const char *shown;
    } cases[] = {
        {"Lecture.MP4", "Lecture"}, {"clip.webm", "clip"},     {"song.mp3", "song.mp3"},
        {"a.mp4.mov", "a.mp4"},     {"notes.M4V", "notes"},    {"mp4", "mp4"},
        {"No extension", "No extension"}, {"talk.flac", "talk.flac"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(displayTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.shown)) << c.title;
}

TEST(LibraryRowFormatTest, TheLengthShowsOnlyForAKnownPositiveLength)
{
    // Fractions are cut, not rounded: 59.9 gives 0:59. 1e300 is finite, so a check for infinity
    // alone would let it through.
    const struct {
        double seconds;
        const char *text; // nullptr: no length shown
    } cases[] = {
        {59.9, "0:59"},  {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"},
        {0, nullptr},    {-5, nullptr},   {nan, nullptr},    {inf, nullptr},    {1e300, nullptr},
    };
    for (const auto &c : cases) {
        const auto text = durationText(c.seconds);
        if (c.text)
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.seconds;
        else
            EXPECT_FALSE(text) << c.seconds;
    }
}

TEST(LibraryRowFormatTest, TheBarShowsTheWatchedShareUpToFull)
{
    // 30 / 120 is exactly 0.25 in binary, so plain equality holds; 500 of 120 is capped at 1.
    const struct {
        double position;
        double duration;
        double value; // below 0: no bar
    } cases[] = {
        {30, 120, 0.25}, {500, 120, 1.0}, {0, 120, -1}, {30, 0, -1},  {30, nan, -1},
        {30, inf, -1},   {inf, 120, -1},  {nan, 120, -1}, {30, 1e300, -1},
    };
    for (const auto &c : cases) {
        const auto value = progress(c.position, c.duration);
        if (c.value >= 0)
            EXPECT_EQ(value, c.value) << c.position << " of " << c.duration;
        else
            EXPECT_FALSE(value) << c.position << " of " << c.duration;
    }
}

TEST(LibraryRowFormatTest, OpenedTextUsesTheLargestWholeUnitInShortNumericForm)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 2026-03-15 12:00:00 UTC, mid-month and mid-week, far from a change of clocks.
    const std::int64_t now = 1773576000;
    constexpr std::int64_t minute = 60, hour = 3600, day = 86400;
    // Units round down: 20 days hold 2 whole weeks. 3 * 366 days cover three years whichever of
    // them are leap years.
    const struct {
        std::int64_t ago;
        const char *text;
    } cases[] = {
        {30, "30 sec. ago"},         {5 * minute, "5 min. ago"},   {3 * hour, "3 hr. ago"},
        {day, "1 day ago"},          {2 * day, "2 days ago"},      {9 * day, "1 wk. ago"},
        {20 * day, "2 wk. ago"},     {40 * day, "1 mo. ago"},      {100 * day, "3 mo. ago"},
        {400 * day, "1 yr. ago"},    {3 * 366 * day, "3 yr. ago"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openedText(now - c.ago, now, english).toStdString(), std::string(c.text)) << c.ago;
}

} // namespace
} // namespace quillora
