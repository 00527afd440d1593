/*
 * Checks how subtitle files become cues and then transcript segments, and how a subtitle file
 * beside a video is found. Bytes go through decodeSubtitleBytes to text, and parseCues reads that
 * text by the extension it is given; parseSubtitleText gives segments with ids, the video and a
 * creation time. The timestamp readers are also tried alone, since odd numbers must end as finite
 * times. The sidecar tests need no real subtitles: they lay out files, links and folders in a
 * temporary home and look at which path comes back.
 */
#include "transcription/sources/subtitleparser.h"
#include "store/recordstamps.h"
#include "transcription/sources/subtitletranscript.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using SubtitleParser::parseCues;

QString fixtureText(const QString &name)
{
    return SubtitleParser::decodeSubtitleBytes(test::readFile(test::fixturePath(QStringLiteral("subtitles/") + name)));
}

std::string describe(const QList<SubtitleCue> &cues)
{
    std::string out;
    for (const SubtitleCue &cue : cues)
        out += std::to_string(cue.startSeconds) + "-" + std::to_string(cue.endSeconds) + " [" + cue.text.toStdString() + "]\n";
    return out;
}

// The extension is kept apart from the fixture's name, so one file can be read as several formats,
// such as events.ass as ssa and basic.srt as txt.
struct FileCase {
    const char *name;
    const char *fixture;
    const char *extension;
    QList<SubtitleCue> expected;
};

// ASS cues come out by start time, and equal starts keep their file order: the two at 5.0 stay
// third and fourth although the fourth ends sooner. Binary junk gives an empty list.
const FileCase kFileCases[] = {
    {"srt_blocks_tags_and_empty_cue", "basic.srt", "srt",
     {{1.0, 4.0, "Hello world"}, {5.5, 7.25, "Tagged words"}, {62.5, 65.0, "1 < 2 stays"}}},
    {"vtt_header_note_settings_and_voice", "header_and_settings.vtt", "vtt",
     {{1.0, 4.0, "No identifier, one line"}, {4.5, 6.0, "With an identifier"}, {62.5, 64.0, "Two text lines"}}},
    {"ass_sorted_stable_with_overrides", "events.ass", "ass",
     {{1.5, 3.0, "Hi, there friend"},
      {4.0, 4.5, "Second by start"},
      {5.0, 6.0, "Third by start"},
      {5.0, 5.5, "Fourth, same start as third"}}},
    {"ssa_reads_like_ass", "events.ass", "ssa",
     {{1.5, 3.0, "Hi, there friend"},
      {4.0, 4.5, "Second by start"},
      {5.0, 6.0, "Third by start"},
      {5.0, 5.5, "Fourth, same start as third"}}},
    {"sub_shaped_like_srt", "srt_shaped.sub", "sub", {{2.0, 3.0, "Shaped like SRT"}}},
    {"sub_of_binary_junk", "not_subtitles.sub", "sub", {}},
    {"unknown_extension_reads_as_srt", "basic.srt", "txt",
     {{1.0, 4.0, "Hello world"}, {5.5, 7.25, "Tagged words"}, {62.5, 65.0, "1 < 2 stays"}}},
};

TEST(SubtitleParserTest, FilesGiveTheirCuesWithLineFeedsCrlfAndBom)
{
    for (const FileCase &c : kFileCases) {
        SCOPED_TRACE(c.name);
        // The fixtures need bare line feeds, as the CRLF form is made from them by replacement;
        // one that had CRLF already would get a doubled carriage return.
        const QString lf = fixtureText(QString::fromLatin1(c.fixture));
        QString crlf = lf;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        const QByteArray bomCrlf = "\xEF\xBB\xBF" + crlf.toUtf8();

        const QString extension = QString::fromLatin1(c.extension);
        EXPECT_EQ(parseCues(lf, extension), c.expected) << describe(parseCues(lf, extension));
        EXPECT_EQ(parseCues(crlf, extension), c.expected) << describe(parseCues(crlf, extension));
        EXPECT_EQ(parseCues(SubtitleParser::decodeSubtitleBytes(bomCrlf), extension), c.expected);
    }
}

TEST(SubtitleParserTest, SegmentsBelongToTheVideoAndShareOneCreationTime)
{
    const QString videoId = QStringLiteral("file:///home/me/talk.mp4");
    // Times taken on both sides of the call bound the creation time; the bounds include equality,
    // as the clock may not have moved on between them.
    const std::int64_t before = nowSeconds();
    const std::vector<TranscriptSegment> segments =
        parseSubtitleText(fixtureText(QStringLiteral("basic.srt")), QStringLiteral("srt"), videoId);
    const std::int64_t after = nowSeconds();

    ASSERT_EQ(segments.size(), 3u);
    QSet<QString> ids;
    for (const TranscriptSegment &segment : segments) {
        EXPECT_EQ(segment.videoId, videoId);
        EXPECT_EQ(segment.id.size(), 36);
        EXPECT_EQ(segment.id, segment.id.toUpper());
        EXPECT_EQ(segment.createdAt, segments[0].createdAt);
        ids.insert(segment.id);
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_GE(segments[0].createdAt, before);
    EXPECT_LE(segments[0].createdAt, after);
    EXPECT_EQ(segments[1].startSeconds, 5.5);
    EXPECT_EQ(segments[1].endSeconds, 7.25);
    EXPECT_EQ(segments[1].text, QStringLiteral("Tagged words"));
    EXPECT_TRUE(parseSubtitleText(QStringLiteral("no cues"), QStringLiteral("vtt"), videoId).empty());
}

TEST(SubtitleParserTest, ABomLeftInTheTextDoesNotSpoilTheFirstTime)
{
    const QString text = QChar(0xFEFF) + QStringLiteral("00:00:01,000 --> 00:00:02,000\nFirst\n");
    EXPECT_EQ(parseCues(text, QStringLiteral("srt")), (QList<SubtitleCue>{{1.0, 2.0, "First"}}));
}

TEST(SubtitleParserTest, Utf16AndLatin1FilesDecode)
{
    const QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nCafé\n");
    QByteArray utf16le = "\xFF\xFE";
    for (QChar c : text)
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    EXPECT_EQ(SubtitleParser::decodeSubtitleBytes(utf16le), text);
    // In Latin-1 é is the lone byte E9, which is not valid UTF-8 before a line feed, so the
    // decoder has to fall back.
    EXPECT_EQ(SubtitleParser::decodeSubtitleBytes(text.toLatin1()), text);
}

TEST(SubtitleParserTest, WebVTTHeaderIsDroppedOnlyWhenItSaysWEBVTT)
{
    // Without the header word the first block is an ordinary cue.
    const QString plain = QStringLiteral("00:00:01.000 --> 00:00:02.000\nFirst\n\n00:00:03.000 --> 00:00:04.000\nSecond");
    EXPECT_EQ(parseCues(plain, QStringLiteral("vtt")).size(), 2);
    // A header without a following blank line leaves the text whole; its timing line
    // still reads, with the header line taken as an identifier.
    const QString noBlank = QStringLiteral("WEBVTT\n00:00:01.000 --> 00:00:02.000\nOnly");
    EXPECT_EQ(parseCues(noBlank, QStringLiteral("vtt")), (QList<SubtitleCue>{{1.0, 2.0, "Only"}}));
}

TEST(SubtitleParserTest, MalformedTimingLinesAreSkipped)
{
    // A bad timing line costs its own block only; the third block is read as if the others were
    // not there.
    const QString text = QStringLiteral("1\n00:00:01,000 -> 00:00:02,000\nSingle arrow\n\n"
                                        "2\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nTwo arrows\n\n"
                                        "3\n00:00:05,000 --> 00:00:06,000\nKept");
    EXPECT_EQ(parseCues(text, QStringLiteral("srt")), (QList<SubtitleCue>{{5.0, 6.0, "Kept"}}));
}

struct TimeCase {
    const char *text;
    double seconds;
};

TEST(SubtitleParserTest, SrtTimestamps)
{
    // Two fields are minutes and seconds, three add hours, and a comma or a point starts the
    // fraction: 12:34:56,789 is 43200 + 2040 + 56.789. Four fields read as their first two, 1 * 60
    // + 2. A lone field gives 0, a field that is no finite number counts as 0, and a minus applies
    // to its own field: -60 + 30.
    const TimeCase cases[] = {
        {"00:01:02,500", 62.5}, {"01:02.500", 62.5}, {"1:00:00.000", 3600},  {" \t00:00:01,5\t", 1.5},
        {"5", 0},               {"", 0},             {"1:2:3:4", 62},        {"00: 01:02", 2},
        {"1:00abc", 60},        {"nan:00:01", 1},    {"1e999:00:00", 0},     {"inf:01", 1},
        {"-1:30", -30},         {"12:34:56,789", 45296.789},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(SubtitleParser::parseSRTTimestamp(QString::fromLatin1(c.text)), c.seconds);
    }
}

TEST(SubtitleParserTest, AssTimestamps)
{
    // Stricter than SRT: without exactly three fields the time is 0, and only a point starts the
    // fraction, so the seconds in 0:00:1,5 count as 0. A bad field still spoils only itself, as in
    // x:00:03.00.
    const TimeCase cases[] = {
        {"0:00:01.50", 1.5}, {"1:02:03.25", 3723.25}, {" 0:00:02.00\t", 2}, {"00:01.50", 0},
        {"0:0:1:2", 0},      {"x:00:03.00", 3},       {"0:00:1,5", 0},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(SubtitleParser::parseASSTimestamp(QString::fromLatin1(c.text)), c.seconds);
    }
}

TEST(SubtitleParserTest, NoTimeIsEverNotFinite)
{
    // 1e308 is finite, but as hours times 3600 it overflows to infinity, so checking the fields
    // alone is not enough. Both times of A become 0 and the cue is kept.
    const QString text = QStringLiteral("Dialogue: 0,nan:00:00.00,1e308:00:00.00,D,,0,0,0,,A\n"
                                        "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,B\n");
    const QList<SubtitleCue> cues = parseCues(text, QStringLiteral("ass"));
    ASSERT_EQ(cues.size(), 2);
    EXPECT_EQ(cues[0], (SubtitleCue{0, 0, "A"}));
    EXPECT_EQ(cues[1], (SubtitleCue{1, 2, "B"}));
}

class SidecarTest : public test::TempHomeTest {
protected:
    QString folder() const { return home.path() + QStringLiteral("/videos"); }
    QString video(const QString &name) const
    {
        test::writeFile(folder() + u'/' + name, "video");
        return folder() + u'/' + name;
    }
    void touch(const QString &name) const { test::writeFile(folder() + u'/' + name, "sub"); }
};

TEST_F(SidecarTest, UntaggedNamesComeBeforeLanguageTaggedOnes)
{
    // The tagged file has the extension that is tried first, srt, yet the untagged vtt wins:
    // having no tag counts before the extension.
    const QString talk = video(QStringLiteral("talk.mp4"));
    touch(QStringLiteral("talk.en.srt"));
    touch(QStringLiteral("talk.vtt"));
    EXPECT_EQ(SubtitleParser::findSidecarSubtitleFile(talk), folder() + QStringLiteral("/talk.vtt"));
}

TEST_F(SidecarTest, EveryCandidateIsTriedInOrder)
{
    const QString talk = video(QStringLiteral("talk.mp4"));
    QStringList expected;
    // Five untagged names, then fifteen tagged ones, 20 in all. The tags turn fastest:
    // talk.en.srt, talk.eng.srt, talk.english.srt, then talk.en.vtt.
    for (const char *extension : {"srt", "vtt", "ass", "ssa", "sub"})
        expected << QStringLiteral("talk.%1").arg(QLatin1String(extension));
    for (const char *extension : {"srt", "vtt", "ass", "ssa", "sub"})
        for (const char *tag : {"en", "eng", "english"})
            expected << QStringLiteral("talk.%1.%2").arg(QLatin1String(tag), QLatin1String(extension));
    for (const QString &name : expected)
        touch(name);
    // Two decoys, a tag outside the three and another base name. They stay in place, so the walk
    // must end with them still there.
    touch(QStringLiteral("talk.fr.srt"));
    touch(QStringLiteral("other.srt"));

    // Removing each file as it is found walks the whole trial order.
    QStringList found;
    while (auto path = SubtitleParser::findSidecarSubtitleFile(talk)) {
        found << QFileInfo(*path).fileName();
        ASSERT_TRUE(QFile::remove(*path));
        ASSERT_LE(found.size(), expected.size());
    }
    EXPECT_EQ(found, expected);
}

TEST_F(SidecarTest, OnlyARegularFileCountsNeverAFifoALinkOrAFolder)
{
    // GIVEN, in trial order, a FIFO, a link to /dev/zero, a link to a real subtitle
    // file and a folder, each of which once stalled or exhausted a reading, and then
    // a regular file
    const QString talk = video(QStringLiteral("talk.mp4"));
    // These take the first four untagged places in trial order, so a search that accepted one
    // would return before talk.sub. Opening a FIFO to read waits for a writer, and /dev/zero never
    // ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + "/talk.srt").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder() + "/talk.vtt"));
    touch(QStringLiteral("elsewhere.txt"));
    // The target is a regular file, so a check that follows links would accept it; the link itself
    // has to be looked at.
    ASSERT_TRUE(QFile::link(folder() + "/elsewhere.txt", folder() + "/talk.ass"));
    ASSERT_TRUE(QDir().mkpath(folder() + "/talk.ssa"));
    touch(QStringLiteral("talk.sub"));

    // WHEN the sidecar is looked for THEN the regular file is the one found
    EXPECT_EQ(SubtitleParser::findSidecarSubtitleFile(talk), folder() + QStringLiteral("/talk.sub"));
}

TEST_F(SidecarTest, BaseNameDropsOnlyTheLastExtension)
{
    // The base name is talk.en, so talk.srt does not belong to this video, while talk.en.srt
    // matches as its untagged name.
    const QString talk = video(QStringLiteral("talk.en.mp4"));
    touch(QStringLiteral("talk.srt"));
    EXPECT_FALSE(SubtitleParser::findSidecarSubtitleFile(talk).has_value());
    touch(QStringLiteral("talk.en.srt"));
    EXPECT_EQ(SubtitleParser::findSidecarSubtitleFile(talk), folder() + QStringLiteral("/talk.en.srt"));
}

} // namespace
} // namespace quillora
