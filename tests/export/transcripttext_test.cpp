#include "export/transcriptexporter.h"

#include "export/textfile.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {

namespace TranscriptExporter {
// Found by argument lookup, so a failed comparison shows each paragraph.
void PrintTo(const Paragraph &paragraph, std::ostream *out)
{
    *out << paragraph.start << ": " << paragraph.text.toStdString();
}
} // namespace TranscriptExporter

namespace {

using namespace TranscriptExporter;

TranscriptSegment segment(double start, double end, const QString &text)
{
    return TranscriptSegment{QStringLiteral("s"), QStringLiteral("v"), start, end, text, 0};
}

// Contiguous one-second segments with these texts, from 0 s on.
std::vector<TranscriptSegment> contiguous(const QStringList &texts)
{
    std::vector<TranscriptSegment> segments;
    for (qsizetype i = 0; i < texts.size(); ++i)
        segments.push_back(segment(double(i), double(i + 1), texts[i]));
    return segments;
}

TEST(TranscriptText, ParagraphGrouping)
{
    // "é" as e + U+0301: one user-perceived character of two code units.
    const QString accented = QStringLiteral("e\u0301");
    struct Case {
        const char *name;
        std::vector<TranscriptSegment> segments;
        std::vector<Paragraph> paragraphs;
    };
    const Case cases[] = {
        {"the worked example",
         {segment(0, 2, QStringLiteral("Hello.")), segment(2.1, 4, QStringLiteral("World.")),
          segment(7, 8, QStringLiteral("Again"))},
         {{0, QStringLiteral("Hello. World.")}, {7, QStringLiteral("Again")}}},
        {"a gap of exactly 2.5 s stays",
         {segment(0, 1, QStringLiteral("A")), segment(3.5, 4, QStringLiteral("B"))},
         {{0, QStringLiteral("A B")}}},
        {"a gap of 2.51 s closes",
         {segment(0, 1, QStringLiteral("A")), segment(3.51, 4, QStringLiteral("B"))},
         {{0, QStringLiteral("A")}, {3.51, QStringLiteral("B")}}},
        {"a white-space segment changes no end time",
         {segment(0, 1, QStringLiteral(" A\n")), segment(3.9, 5, QStringLiteral(" \t\n ")),
          segment(4, 5, QStringLiteral("B"))},
         {{0, QStringLiteral("A")}, {4, QStringLiteral("B")}}},
        {"five sentences close, a sixth starts anew",
         contiguous({QStringLiteral("One."), QStringLiteral("Two?"), QStringLiteral("Three!"), QStringLiteral("Four."),
                     QStringLiteral("Five."), QStringLiteral("Six")}),
         {{0, QStringLiteral("One. Two? Three! Four. Five.")}, {5, QStringLiteral("Six")}}},
        {"the three CJK marks end sentences",
         contiguous({QStringLiteral("一。"), QStringLiteral("二？"), QStringLiteral("三！"), QStringLiteral("四。"),
                     QStringLiteral("五？"), QStringLiteral("六")}),
         {{0, QStringLiteral("一。 二？ 三！ 四。 五？")}, {5, QStringLiteral("六")}}},
        {"a closing quote after the period is no sentence end",
         contiguous({QStringLiteral("\"a.\""), QStringLiteral("\"b.\""), QStringLiteral("\"c.\""),
                     QStringLiteral("\"d.\""), QStringLiteral("\"e.\""), QStringLiteral("f")}),
         {{0, QStringLiteral("\"a.\" \"b.\" \"c.\" \"d.\" \"e.\" f")}}},
        {"texts without sentence ends are never split by length",
         contiguous({QStringLiteral("a").repeated(400), QStringLiteral("b").repeated(400),
                     QStringLiteral("c").repeated(400)}),
         {{0, QStringLiteral("a").repeated(400) + QLatin1Char(' ') + QStringLiteral("b").repeated(400) +
                  QLatin1Char(' ') + QStringLiteral("c").repeated(400)}}},
        {"600 characters at a sentence end stay open",
         contiguous({accented.repeated(599) + QLatin1Char('.'), QStringLiteral("Next")}),
         {{0, accented.repeated(599) + QStringLiteral(". Next")}}},
        {"601 characters at a sentence end close",
         contiguous({accented.repeated(300), accented.repeated(300) + QLatin1Char('.'), QStringLiteral("Next")}),
         {{0, accented.repeated(300) + QLatin1Char(' ') + accented.repeated(300) + QLatin1Char('.')},
          {2, QStringLiteral("Next")}}},
        {"no segments", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeParagraphs(c.segments), c.paragraphs);
    }
}

TEST(TranscriptText, PlainText)
{
    const std::vector<TranscriptSegment> segments{segment(0, 1, QStringLiteral("Hi.")),
                                                  segment(65.5, 66, QStringLiteral("  there ")),
                                                  segment(66, 67, QString()),
                                                  segment(3600, 3601, QStringLiteral("Later"))};
    EXPECT_EQ(makePlainText(segments, QStringLiteral("Talk"), true),
              QStringLiteral("Talk\n\n[0:00] Hi.\n[1:05]   there \n[1:06] \n[1:00:00] Later\n"));
    EXPECT_EQ(makePlainText(segments, QStringLiteral("Talk"), false),
              QStringLiteral("Talk\n\nHi.\n\nthere\n\nLater\n"));
    EXPECT_EQ(makePlainText({}, QStringLiteral("Talk"), false), QStringLiteral("Talk\n\n\n"));
    EXPECT_EQ(makePlainText({}, QStringLiteral("Talk"), true), QStringLiteral("Talk\n\n\n"));
}

TEST(TranscriptText, StampsAndSubtitleTimes)
{
    const std::pair<double, const char *> stamps[] = {{59.9, "0:59"},       {725, "12:05"},      {3599.99, "59:59"},
                                                      {3600, "1:00:00"},    {-3, "0:00"},        {INFINITY, "0:00"},
                                                      {std::nan(""), "0:00"}};
    for (const auto &[seconds, text] : stamps) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatTimestamp(seconds), QString::fromUtf8(text));
    }
    const std::pair<double, const char *> times[] = {{0.0625, "00:00:00,063"},   {5.2, "00:00:05,200"},
                                                     {3661.5, "01:01:01,500"},   {360000, "100:00:00,000"},
                                                     {-1, "00:00:00,000"},       {-INFINITY, "00:00:00,000"},
                                                     {std::nan(""), "00:00:00,000"}, {1e300, "00:00:00,000"}};
    for (const auto &[seconds, text] : times) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatSRTTime(seconds), QString::fromUtf8(text));
    }
}

TEST(TranscriptText, SubRip)
{
    const std::vector<TranscriptSegment> segments{segment(5, 5.2, QStringLiteral("short")),
                                                  segment(5, 5.5, QStringLiteral("exact")),
                                                  segment(5, 5.6, QStringLiteral("long")),
                                                  segment(3600.0625, 3601, QString())};
    EXPECT_EQ(makeSRT(segments), QStringLiteral("1\n00:00:05,000 --> 00:00:05,500\nshort\n\n"
                                                "2\n00:00:05,000 --> 00:00:05,500\nexact\n\n"
                                                "3\n00:00:05,000 --> 00:00:05,600\nlong\n\n"
                                                "4\n01:00:00,063 --> 01:00:01,000\n\n"));
    EXPECT_EQ(makeSRT({}), QString());
}

class SubRipReaderTest : public test::TempHomeTest {};

TEST_F(SubRipReaderTest, PythonSrtReadsBackTheSameTimesAndTexts)
{
    std::vector<TranscriptSegment> segments;
    for (int i = 0; i < 400; ++i) {
        const double start = i * 9.37 + 0.0625;
        segments.push_back(segment(start, start + (i % 3 == 0 ? 0.2 : 4.1), QStringLiteral("Line %1 — ü").arg(i)));
    }
    const QString path = home.path() + QStringLiteral("/long.srt");
    ASSERT_TRUE(writeTextFile(path, makeSRT(segments)).ok());

    const char *script = "import json, srt, sys\n"
                         "subs = list(srt.parse(open(sys.argv[1], encoding='utf-8').read()))\n"
                         "print(json.dumps([[s.index, s.start // __import__('datetime').timedelta(milliseconds=1),"
                         " s.end // __import__('datetime').timedelta(milliseconds=1), s.content] for s in subs]))\n";
    QProcess python;
    // The Debian interpreter, which has the packages scripts/deps installs.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    ASSERT_TRUE(python.waitForFinished(test::waitCeiling()));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray cues = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(cues.size(), qsizetype(segments.size()));
    for (qsizetype i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonArray cue = cues.at(i).toArray();
        const TranscriptSegment &s = segments[std::size_t(i)];
        EXPECT_EQ(cue.at(0).toInt(), i + 1);
        EXPECT_EQ(cue.at(1).toInteger(), std::llround(s.startSeconds * 1000));
        EXPECT_EQ(cue.at(2).toInteger(), std::llround(std::max(s.endSeconds, s.startSeconds + 0.5) * 1000));
        EXPECT_EQ(cue.at(3).toString(), s.text);
    }
}

TEST(TranscriptText, ChatTexts)
{
    const std::vector<ChatMessage> messages{{QStringLiteral("1"), QStringLiteral("v"), QStringLiteral("user"),
                                             QStringLiteral("Hi *there*"), 1},
                                            {QStringLiteral("2"), QStringLiteral("v"), QStringLiteral("User"),
                                             QStringLiteral("capital U"), 2},
                                            {QStringLiteral("3"), QStringLiteral("v"), QStringLiteral("assistant"),
                                             QStringLiteral(" kept as stored \n"), 3}};
    EXPECT_EQ(makeChatMarkdown(messages, QStringLiteral("Talk")),
              QStringLiteral("# Chat — Talk\n\n**You:** Hi *there*\n\n**Quillora AI:** capital U\n\n"
                             "**Quillora AI:**  kept as stored \n\n"));
    EXPECT_EQ(makeChatPlainText(messages, QStringLiteral("Talk")),
              QStringLiteral("Chat — Talk\n\nYou: Hi *there*\n\nQuillora AI: capital U\n\n"
                             "Quillora AI:  kept as stored \n\n"));
}

} // namespace
} // namespace quillora
