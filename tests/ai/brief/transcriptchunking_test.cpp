/*
 * Pins how a transcript is cut into chunks by elapsed time and how chunks and notes are written
 * out as timed lines. Small builders fill in the fields these checks don't vary, and the chunks
 * are reduced to start times so that a table can state the expected grouping. Broken times such as
 * NaN and infinity are run through the same calls as ordinary ones, because they must still give a
 * chunk or a readable line.
 */
#include "ai/brief/transcriptchunking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TranscriptSegment segment(double start, double end, QString text = QStringLiteral("x"))
{
    return TranscriptSegment{QStringLiteral("s"), QStringLiteral("v"), start, end, std::move(text), 0};
}

Note note(double at, QString body) { return Note{QStringLiteral("n"), QStringLiteral("v"), at, std::move(body), 0, 0}; }

// Each chunk as the start times of its segments.
std::vector<std::vector<double>> starts(const std::vector<TranscriptChunk> &chunks)
{
    // Results are compared with ==, and NaN is not equal to itself. A segment whose start is NaN
    // could therefore not be matched here, so the table uses NaN only as an end.
    std::vector<std::vector<double>> all;
    for (const TranscriptChunk &chunk : chunks) {
        std::vector<double> one;
        for (const TranscriptSegment &s : chunk)
            one.push_back(s.startSeconds);
        all.push_back(one);
    }
    return all;
}

TEST(TranscriptChunking, ClosesAChunkAtTheFirstSegmentReachingThreeHundredSecondsPastItsStart)
{
    struct Case {
        const char *name;
        std::vector<TranscriptSegment> segments;
        std::vector<std::vector<double>> expected;
    };
    // The segment that reaches the limit stays in the chunk it closes: with starts 0, 100 and 200,
    // the end at 300 gives 300 - 0 = 300, so the segment at 300 opens the next chunk. In the
    // unsorted case the first start is 500, so the spans are 10, -400 and 400, and all three share
    // one chunk.
    const Case cases[] = {
        {"300 - 0 is not below 300", {segment(0, 100), segment(100, 200), segment(200, 300), segment(300, 400)},
         {{0, 100, 200}, {300}}},
        {"a chunk may run past 300 and the next starts at its own segment",
         {segment(0, 299), segment(299, 310), segment(310, 320)}, {{0, 299}, {310}}},
        {"a long segment is a chunk of its own", {segment(0, 900), segment(900, 901)}, {{0}, {900}}},
        {"one short segment", {segment(5, 6)}, {{5}}},
        {"no segments", {}, {}},
        {"a NaN end keeps the chunk open", {segment(0, nan), segment(10, 20)}, {{0, 10}}},
        {"segments are not sorted", {segment(500, 510), segment(0, 100), segment(100, 900)}, {{500, 0, 100}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starts(chunkTranscript(c.segments, 300)), c.expected);
    }
}

TEST(TranscriptChunking, WritesClockTimesBelowAndFromAnHour)
{
    struct Case {
        double seconds;
        const char *expected;
    };
    // Fractions are dropped, not rounded: 75.9 gives 1:15 and 3599.9 stays at 59:59. The hour
    // field appears from 3600 on, and 1e300, though finite, is treated like NaN and infinity.
    const Case cases[] = {
        {0, "0:00"},          {75.9, "1:15"},  {3599.9, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"},
        {7200, "2:00:00"},    {36000, "10:00:00"}, {nan, "0:00"},  {inf, "0:00"},     {-inf, "0:00"},
        {1e300, "0:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatClockTime(c.seconds), QString::fromUtf8(c.expected));
    }
}

TEST(TranscriptChunking, FormatsAChunkAsOneTimedLinePerSegment)
{
    const TranscriptChunk chunk{segment(0, 1, QStringLiteral("Hello")), segment(75.9, 80, QStringLiteral("there")),
                                segment(3600, 3601, QStringLiteral("an hour in")),
                                segment(nan, 1, QStringLiteral("broken time"))};
    EXPECT_EQ(formatTranscriptChunk(chunk),
              QStringLiteral("[0:00] Hello\n[1:15] there\n[1:00:00] an hour in\n[0:00] broken time"));
    EXPECT_EQ(formatTranscriptChunk({segment(5, 6, QStringLiteral("only"))}), QStringLiteral("[0:05] only"));
}

TEST(TranscriptChunking, FormatsNotesSortedByTimeWithMinutesNotWrappedIntoHours)
{
    // Unlike the transcript's clock times, minutes here run on past 59: 4503 = 75 * 60 + 3 gives
    // 75:03.
    const std::vector<Note> notes{note(20, QStringLiteral("b")), note(5, QStringLiteral("a")),
                                  note(4503, QStringLiteral("late")), note(65, QStringLiteral("c1")),
                                  note(65.7, QStringLiteral("c2")), note(3600, QStringLiteral("hour"))};
    EXPECT_EQ(formatNotesForPrompt(notes),
              QStringLiteral("[0:05] a\n[0:20] b\n[1:05] c1\n[1:05] c2\n[60:00] hour\n[75:03] late"));

    // Equal times keep the order they were given in.
    const std::vector<Note> tied{note(30, QStringLiteral("first")), note(30, QStringLiteral("second")),
                                 note(10, QStringLiteral("earlier"))};
    EXPECT_EQ(formatNotesForPrompt(tied), QStringLiteral("[0:10] earlier\n[0:30] first\n[0:30] second"));

    const std::vector<Note> broken{note(nan, QStringLiteral("nan")), note(2, QStringLiteral("two"))};
    EXPECT_EQ(formatNotesForPrompt(broken), QStringLiteral("[0:00] nan\n[0:02] two"));
}

} // namespace
} // namespace quillora
