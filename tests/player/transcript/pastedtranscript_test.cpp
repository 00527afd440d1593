/*
 * Feeds pasted text to parsePastedTranscript() and compares the entries it returns, in order, with
 * those each case lists. Together the cases fix what counts as a timestamp, where an entry ends
 * and what happens to lines without a time.
 */
#include "player/transcript/pastedtranscript.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillora {

// GoogleTest finds this by the argument's namespace, so it must stay outside the unnamed one
// below. Without it a failed comparison would not print the entries in readable form.
void PrintTo(const PastedTranscriptEntry &entry, std::ostream *out)
{
    *out << "(" << entry.startSeconds << ", " << entry.endSeconds << ", \"" << entry.text.toStdString() << "\")";
}

namespace {

using Entries = std::vector<PastedTranscriptEntry>;

struct ParseCase {
    const char *name;
    QString text;
    Entries expected;
};

TEST(PastedTranscriptTest, ParsesTimedAndUntimedLinesByTheSheetsRules)
{
    // An entry ends where the next kept one starts, and the last runs five seconds: 0:42 and 0:45
    // give 42 to 45 and 45 to 50. A timestamp left without text is dropped and ends nothing, so
    // 0:10 before a bare 0:20 still stops at 15. In the CR LF case the empty piece uses up 0:10,
    // and "Text" joins the entry from 0:05. In "1:23:4" the valid part is 1:23, 83 seconds, and
    // ":4" remains as text.
    const ParseCase cases[] = {
        {"two timed lines: the first ends where the second starts",
         "0:42 Hello\n0:45 World", {{42, 45, "Hello"}, {45, 50, "World"}}},
        {"a lone timestamp takes the next line, which is not read again", "0:00\nIntro\n0:09 Next",
         {{0, 9, "Intro"}, {9, 14, "Next"}}},
        {"hours, minutes and seconds", "1:02:03 text", {{3723, 3728, "text"}}},
        {"two-digit minutes", "12:34 text", {{754, 759, "text"}}},
        {"a one-digit seconds field is no timestamp", "0:7 text", {{0, 10, "0:7 text"}}},
        {"a three-digit first field is no timestamp", "123:45 text", {{0, 10, "123:45 text"}}},
        {"a one-digit third field stays in the text", "1:23:4 text", {{83, 88, ":4 text"}}},
        {"spaces around the line and after the time are trimmed", "  0:42   spaced  ", {{42, 47, "spaced"}}},
        {"the text may follow the time directly", "0:42Hello", {{42, 47, "Hello"}}},
        {"minutes and seconds are not limited to 59", "0:75 late", {{75, 80, "late"}}},
        {"an untimed line joins the entry before it", "0:10 One\nHeading\n0:20 Two",
         {{10, 20, "One Heading"}, {20, 25, "Two"}}},
        {"plain text becomes one entry from 0 to 10 s", "First line\n\nSecond line",
         {{0, 10, "First line Second line"}}},
        {"text before the first timestamp opens the 0 to 10 s entry", "Preface\n0:05 Start",
         {{0, 5, "Preface"}, {5, 10, "Start"}}},
        {"a lone timestamp as the last line is dropped", "0:10 One\n0:20", {{10, 15, "One"}}},
        {"a lone timestamp consumes the empty line after it", "0:20\n\nAfter", {{0, 10, "After"}}},
        {"a lone timestamp takes a timed next line as plain text", "0:10\n0:20 Twenty", {{10, 15, "0:20 Twenty"}}},
        {"CR LF: a lone timestamp takes the empty piece between CR and LF", "0:05 Start\r\n0:10\r\nText",
         {{5, 10, "Start Text"}}},
        {"every Unicode line end separates", QString::fromUtf8("0:01 a\u20280:02 b\u20290:03 c\u00850:04 d\x0b" "0:05 e"),
         {{1, 2, "a"}, {2, 3, "b"}, {3, 4, "c"}, {4, 5, "d"}, {5, 10, "e"}}},
        {"Unicode spaces and tabs are trimmed", QString::fromUtf8("\u00a0\t0:42 wide\u2003"), {{42, 47, "wide"}}},
        {"out-of-order times are kept as given", "0:30 b\n0:10 a", {{30, 10, "b"}, {10, 15, "a"}}},
        {"digits other than ASCII are no timestamp", QString::fromUtf8("\u0660:42 Arabic"),
         {{0, 10, QString::fromUtf8("\u0660:42 Arabic")}}},
        {"only blanks and line ends give nothing", " \n\t\r\n ", {}},
        {"a lone timestamp gives nothing", "0:42", {}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole vectors, so an extra, missing or reordered entry fails as well as a wrong
        // time or text.
        EXPECT_EQ(parsePastedTranscript(c.text), c.expected);
    }
}

} // namespace
} // namespace quillora
