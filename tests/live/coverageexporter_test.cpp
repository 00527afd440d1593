/*
 * Exporting a coverage to a folder is tested here with real files and a real store: names, texts,
 * copied images, metadata, and what happens when the disk or the store does not cooperate. The
 * fixture gives the exporter its database, its captures folder and a clock the tests control, then
 * waits for the export task and returns its result. One full example is compared byte for byte
 * with a committed folder; the other tests build their coverage around a single rule. Several
 * plant links, locks or stray paths first, then check the bundle and the places around it.
 */
#include "live/coverageexporter.h"

#include "coveragefixture.h"
#include "ai/awaittask.h"
#include "support/readonlyfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace quillora {
namespace {

using nlohmann::json;
namespace bundle = CoverageExporter;

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<QString, QByteArray> filesBelow(const QString &folder)
{
    // Hidden files are listed too, so a leftover temporary file shows as a difference. Keys are
    // relative paths, which lets trees in different places be compared directly.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = test::readFile(path);
    }
    return files;
}

// A folder is never open for writing itself, so whether it is locked shows in a file
// made in it.
bool cannotWriteIn(const QString &folder)
{
    // Opening for writing creates the probe, so in a writable folder the file stays behind. The
    // callers skip their test in that case, before anything looks at the folder's contents.
    QFile probe(folder + QStringLiteral("/probe"));
    return !probe.open(QIODevice::WriteOnly);
}

class CoverageExporterTest : public test::CoverageStoreTest {
protected:
    void SetUp() override
    {
        CoverageStoreTest::SetUp();
        capturesFolder = home.applicationFolder() + QStringLiteral("/live-captures");
        destination = home.path() + QStringLiteral("/Exports");
        ASSERT_TRUE(QDir().mkpath(capturesFolder));
        ASSERT_TRUE(QDir().mkpath(destination));
    }

    // The clock is a lambda over the member, not a copied number, so a test can move exportedAt
    // between two exports.
    bundle::BundleSources sources() { return {db.get(), capturesFolder, [this] { return exportedAt; }}; }

    Result<QString, ExportError> exportInto(const CoverageSession &coverage, const QString &folder)
    {
        return test::awaitTask(bundle::exportBundle(coverage, folder, sources()));
    }

    // A failed export is recorded as a non-fatal failure and gives an empty string, so the calling
    // test runs on. A test that builds further paths from the folder has to allow for that or
    // assert first.
    QString exportOk(const CoverageSession &coverage)
    {
        Result<QString, ExportError> exported = exportInto(coverage, destination);
        EXPECT_TRUE(exported.ok()) << qPrintable(exported.ok() ? QString() : exported.error().description());
        return exported.ok() ? *exported : QString();
    }

    static json metadataOf(const QString &folder)
    {
        // The last argument turns exceptions off: malformed text gives a discarded json value
        // instead of a thrown parse error.
        return json::parse(test::readFile(folder + QStringLiteral("/metadata.json")).toStdString(), nullptr, false);
    }

    // The fixture of tests/fixtures/live/bundle: two streams (one still running), three
    // segments, two quotes (one of two lines), one alert, two briefs, two captures of
    // which one image is gone.
    CoverageSession givenElectionNight()
    {
        const CoverageSession coverage = addCoverage(QStringLiteral("Election night"), T0, T0 + 3600);
        const LiveSession cbs = addSession(coverage, QStringLiteral("CBS Live"), T0 + 10, T0 + 3500,
                                           QStringLiteral("https://cbs.example/live.m3u8"));
        // Without an end time this is the stream still running, and the colon in its title has to
        // be replaced before the title can name a file.
        const LiveSession bloomberg = addSession(coverage, QStringLiteral("Bloomberg: Markets"), T0 + 20,
                                                 std::nullopt, QStringLiteral("https://bloomberg.example/live.m3u8"));
        addSegment(cbs, 12.9, QStringLiteral("Polls close in the east."));
        addSegment(cbs, 3725.0, QStringLiteral("Results by county."));
        addSegment(bloomberg, 65.7, QStringLiteral("Futures are moving."));
        addQuote(cbs, QStringLiteral("First results are in."), T0 + 100);
        addQuote(bloomberg, QStringLiteral("Markets rallied.\nTraders cheered."), T0 + 200);
        addAlert(cbs, QStringLiteral("results"), QStringLiteral("First results are in."), 30);
        addBrief(coverage, QStringLiteral("an older brief"), T0 + 3900);
        addBrief(coverage, QStringLiteral("# Election night\n\nOverview \u2014 \u00dcn\u00efcode."), T0 + 4000);
        test::writeFile(capturesFolder + QStringLiteral("/AAAA.png"), test::readFile(test::fixturePath("live/frame.png")));
        addCapture(cbs, capturesFolder + QStringLiteral("/AAAA.png"), 42.7);
        // BBBB.png is not written above, so this row has no image to copy.
        addCapture(bloomberg, capturesFolder + QStringLiteral("/BBBB.png"), 125.9);
        return coverage;
    }

    QString capturesFolder;
    QString destination;
    // metadata.json holds this time, so it needs a fixed value to match the committed file byte
    // for byte.
    std::int64_t exportedAt = T0 + 5000;
};

TEST_F(CoverageExporterTest, TheBundleIsTheCommittedOneFileForFile)
{
    const CoverageSession coverage = givenElectionNight();

    const QString folder = exportOk(coverage);

    EXPECT_EQ(folder, destination + QStringLiteral("/Election night"));
    const std::map<QString, QByteArray> written = filesBelow(folder);
    const std::map<QString, QByteArray> expected = filesBelow(test::fixturePath("live/bundle/Election night"));
    // A wrong fixture path would give an empty map and leave the first loop nothing to check, so
    // the test stops here.
    ASSERT_FALSE(expected.empty());
    // Two passes are needed: this one finds missing or different files, the next finds files the
    // committed bundle does not have. at() throws on a missing path, hence the ASSERT before it.
    for (const auto &[path, bytes] : expected) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(written.count(path)) << "missing";
        EXPECT_EQ(written.at(path).toStdString(), bytes.toStdString());
    }
    for (const auto &[path, bytes] : written)
        EXPECT_TRUE(expected.count(path)) << "unexpected " << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(capturesFolder + QStringLiteral("/AAAA.png"))) << "the source stays";
}

TEST_F(CoverageExporterTest, NamesFollowTheBundleRules)
{
    const CoverageSession base{QStringLiteral("3F2A-ID"), QString(), T0, std::nullopt, T0};
    struct FolderCase {
        QString name;
        QString folder;
    };
    // Slashes, backslashes and colons become dashes, and white space is trimmed at both ends,
    // newlines included. A name that is then empty, one dot or two dots gives way to the id, since
    // the dots would mean the destination itself or its parent. Three dots are an ordinary name
    // and stay.
    const FolderCase folders[] = {
        {QStringLiteral("A/B: C\\D"), QStringLiteral("A-B- C-D")},
        {QStringLiteral("   "), QStringLiteral("3F2A-ID")},
        {QStringLiteral("\n Night \t\n"), QStringLiteral("Night")},
        {QStringLiteral("What? *Now*"), QStringLiteral("What? *Now*")},
        {QStringLiteral("."), QStringLiteral("3F2A-ID")},
        {QStringLiteral(" .. "), QStringLiteral("3F2A-ID")},
        {QStringLiteral("..."), QStringLiteral("...")},
    };
    for (const FolderCase &c : folders) {
        SCOPED_TRACE(c.name.toStdString());
        CoverageSession coverage = base;
        coverage.name = c.name;
        EXPECT_EQ(bundle::bundleFolderName(coverage), c.folder);
    }

    struct FileCase {
        QString title;
        QString cleaned;
    };
    // File names follow other rules than folder names: more characters are replaced, by
    // underscores, and trimming takes spaces and tabs but leaves a newline. A blank title comes
    // back empty, so the fallback is left to the code that builds the whole file name.
    const FileCase files[] = {
        {QStringLiteral("Feed / Main: 1"), QStringLiteral("Feed _ Main_ 1")},
        {QStringLiteral("Q&A?"), QStringLiteral("Q&A_")},
        {QStringLiteral("a\\b*c\"d<e>f|g"), QStringLiteral("a_b_c_d_e_f_g")},
        {QStringLiteral("::"), QStringLiteral("__")},
        {QStringLiteral(" \tTabs\n"), QStringLiteral("Tabs\n")},
        {QStringLiteral("   "), QString()},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(bundle::sanitizeFileName(c.title), c.cleaned);
    }

    struct CaptureCase {
        double seconds;
        QString name;
    };
    // The name joins the cleaned title, the whole seconds and the image's own file name: News:
    // Live at 125.9 gives News_ Live_125s_frame-01.png. NaN and 1e300 count as 0, because neither
    // fits an integer and C++ leaves such a conversion undefined.
    const CaptureCase captures[] = {
        {125.9, QStringLiteral("News_ Live_125s_frame-01.png")},
        {0.4, QStringLiteral("News_ Live_0s_frame-01.png")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("News_ Live_0s_frame-01.png")},
        {1e300, QStringLiteral("News_ Live_0s_frame-01.png")},
    };
    for (const CaptureCase &c : captures) {
        SCOPED_TRACE(c.seconds);
        const LiveCapture capture{QStringLiteral("C"), QStringLiteral("S"), QStringLiteral("/x/live-captures/frame-01.png"),
                                  c.seconds, QStringLiteral("News: Live"), QString(), 0};
        EXPECT_EQ(bundle::captureFileNames({capture}).front(), c.name);
    }
}

TEST_F(CoverageExporterTest, TranscriptLabelsAreWholeMinutesAndHours)
{
    LiveSession session;
    session.title = QStringLiteral("Feed");
    session.startedAt = T0;
    // Seconds are cut, not rounded, so 59.99 stays 0:59 and 3599.5 stays 59:59. Hours appear from
    // 3600 on, with two-digit minutes: 36125 is 10 hours, 2 minutes and 5 seconds. Infinity falls
    // back to 0:00.
    const std::vector<std::pair<double, QString>> cases = {
        {59.99, QStringLiteral("**[0:59]** t")},
        {3599.5, QStringLiteral("**[59:59]** t")},
        {3600, QStringLiteral("**[1:00:00]** t")},
        {36125, QStringLiteral("**[10:02:05]** t")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("**[0:00]** t")},
    };
    for (const auto &[seconds, line] : cases) {
        SCOPED_TRACE(seconds);
        const TranscriptSegment segment{QStringLiteral("G"), QStringLiteral("S"), seconds, seconds, QStringLiteral("t"), 0};
        const QStringList lines = bundle::transcriptMarkdown(session, {segment}).split(u'\n');
        // The segment's line, then the empty one that ends the file.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[lines.size() - 2].toStdString(), line.toStdString());
        EXPECT_EQ(lines.back(), QString());
    }
}

TEST_F(CoverageExporterTest, TwoStreamsOfOneTitleAndOneWithoutKeepEveryTranscript)
{
    const CoverageSession coverage = addCoverage(QStringLiteral("Feeds"));
    const LiveSession first = addSession(coverage, QStringLiteral("Feed"), T0);
    const LiveSession second = addSession(coverage, QStringLiteral("Feed"), T0 + 1);
    const LiveSession untitled = addSession(coverage, QStringLiteral(" \t "), T0 + 2);
    const LiveSession lower = addSession(coverage, QStringLiteral("feed"), T0 + 3);
    // The id inside the spoken text tells later which stream a file came from; the file names
    // alone could not show that one transcript was written over another.
    for (const LiveSession &session : {first, second, untitled, lower})
        addSegment(session, 1, QStringLiteral("said by ") + session.id);

    const QString folder = exportOk(coverage);

    // A repeated title gets a number before the extension, a blank one gives way to the stream's
    // id, and feed counts as different from Feed. The four files therefore need a file system that
    // tells case apart.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Feed.md"), first.id},
        {QStringLiteral("Feed (2).md"), second.id},
        {untitled.id + QStringLiteral(".md"), untitled.id},
        {QStringLiteral("feed.md"), lower.id},
    };
    EXPECT_EQ(QDir(folder + QStringLiteral("/transcripts")).entryList(QDir::Files).size(), 4);
    for (const auto &[name, id] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(test::readFile(folder + QStringLiteral("/transcripts/") + name).contains(id.toUtf8()));
    }

    LiveSession blank;
    blank.id = QStringLiteral("BLANK-ID");
    blank.title = QStringLiteral(" \t");
    // The id fallback is numbered like a title, so two blank streams with the same id still get
    // two names.
    EXPECT_EQ(bundle::transcriptFileNames({blank, blank}), (std::vector<QString>{"BLANK-ID.md", "BLANK-ID (2).md"}));
}

TEST_F(CoverageExporterTest, WhatABundleHoldsFollowsWhatTheCoverageHas)
{
    // Nothing but the coverage: the folder and its summary.
    const CoverageSession bare = addCoverage(QStringLiteral("Bare"), T0);
    const QString bareFolder = exportOk(bare);
    // Parts without content leave nothing behind, not even an empty quotes.md or captures folder.
    EXPECT_EQ(QDir(bareFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"metadata.json"});
    const json bareMetadata = metadataOf(bareFolder);
    EXPECT_FALSE(bareMetadata["hasBrief"].get<bool>());
    // The key is left out, not written as null, so its presence is what gets checked.
    EXPECT_FALSE(bareMetadata["coverage"].contains("endedAt")) << "a running coverage has no end";
    EXPECT_EQ(bareMetadata["coverage"]["startedAt"], T0);

    // Streams without segments leave an empty transcripts folder; three briefs give the newest.
    const CoverageSession quiet = addCoverage(QStringLiteral("Quiet"), T0, T0 + 60);
    addSession(quiet, QStringLiteral("One"), T0);
    // The newest brief is added second of three, so taking the first or the last row would give
    // the wrong text; the time has to decide.
    addBrief(quiet, QStringLiteral("middle"), T0 + 20);
    addBrief(quiet, QStringLiteral("newest"), T0 + 30);
    addBrief(quiet, QStringLiteral("oldest"), T0 + 10);
    const QString quietFolder = exportOk(quiet);
    EXPECT_EQ(QDir(quietFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"brief.md", "metadata.json", "transcripts"}));
    EXPECT_TRUE(QDir(quietFolder + QStringLiteral("/transcripts")).isEmpty());
    EXPECT_EQ(test::readFile(quietFolder + QStringLiteral("/brief.md")), QByteArray("newest"));
    const json quietMetadata = metadataOf(quietFolder);
    EXPECT_TRUE(quietMetadata["hasBrief"].get<bool>());
    EXPECT_EQ(quietMetadata["coverage"]["endedAt"], T0 + 60);
    EXPECT_EQ(quietMetadata["sessionCount"], 1);
}

TEST_F(CoverageExporterTest, ExportingTwiceReplacesTheTextsAndKeepsTheCopiedImages)
{
    const CoverageSession coverage = givenElectionNight();
    const QString folder = exportOk(coverage);
    const QString copy = folder + QStringLiteral("/captures/CBS Live_42s_AAAA.png");
    // The edit makes the copy differ from its source, which shows whether a second export copies
    // over an image already there. The texts are different: they are rebuilt from the store, so
    // the stale quotes have to go.
    test::writeFile(copy, "edited by hand");
    test::writeFile(folder + QStringLiteral("/quotes.md"), "stale");
    addBrief(coverage, QStringLiteral("# Newer"), T0 + 4500);
    exportedAt += 60;

    EXPECT_EQ(exportOk(coverage), folder);

    EXPECT_EQ(test::readFile(folder + QStringLiteral("/brief.md")), QByteArray("# Newer"));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/quotes.md")),
              test::readFile(test::fixturePath("live/bundle/Election night/quotes.md")));
    EXPECT_EQ(test::readFile(copy), QByteArray("edited by hand"));
    EXPECT_EQ(metadataOf(folder)["exportedAt"], exportedAt);
}

TEST_F(CoverageExporterTest, AStoreThatCannotBeReadGivesTheFolderAndEmptyCounts)
{
    const CoverageSession coverage = givenElectionNight();
    // With these two tables renamed, queries on them fail, while quotes, alerts and captures still
    // have their rows. Their counts are expected to be 0 all the same: without its streams the
    // coverage exports as if it had nothing.
    raw("ALTER TABLE live_sessions RENAME TO live_sessions_gone");
    raw("ALTER TABLE coverage_briefs RENAME TO coverage_briefs_gone");

    const QString folder = exportOk(coverage);

    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"metadata.json"});
    const json metadata = metadataOf(folder);
    for (const char *count : {"sessionCount", "quoteCount", "captureCount", "alertCount"}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(metadata[count], 0);
    }
    EXPECT_FALSE(metadata["hasBrief"].get<bool>());
    EXPECT_EQ(metadata["coverage"]["name"], "Election night");
}

TEST_F(CoverageExporterTest, DotNamesLandInAFolderNamedByTheIdInsideTheDestination)
{
    const QString parent = QFileInfo(destination).path();
    for (const QString &name : {QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        // Listed before the export, so a bundle that got out through the two dots would show as a
        // new entry beside the destination.
        const QStringList parentBefore = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const CoverageSession coverage = addCoverage(name);
        addBrief(coverage, QStringLiteral("# Brief"), T0);

        const QString folder = exportOk(coverage);

        EXPECT_EQ(folder, destination + u'/' + coverage.id);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/brief.md")));
        // With a single dot the files would land directly in the destination, which this check and
        // the next rule out.
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/brief.md")));
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/metadata.json")));
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore);
    }
}

TEST_F(CoverageExporterTest, ALinkInTheDestinationCannotTakeTheBundleElsewhere)
{
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link has the exact name the bundle's folder would take. The export fails here instead of
    // replacing it, unlike links inside a bundle folder, and the error carries the link's path.
    ASSERT_TRUE(QFile::link(elsewhere, destination + QStringLiteral("/Night")));
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    addBrief(coverage, QStringLiteral("# Brief"), T0);

    const Result<QString, ExportError> exported = exportInto(coverage, destination);

    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error().filePath, destination + QStringLiteral("/Night"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A bundle folder received from someone else may hold links where the bundle's files
// and folders go: the export replaces them and writes nothing through them.
TEST_F(CoverageExporterTest, LinksInAnExistingBundleFolderAreReplacedNeverWrittenThrough)
{
    const CoverageSession coverage = givenElectionNight();
    const QString bundle = destination + QStringLiteral("/Election night");
    const QString outside = home.path() + QStringLiteral("/outside");
    for (const char *file : {"alerts.txt", "brief.txt", "quotes.txt", "transcript.txt"})
        test::writeFile(outside + u'/' + QLatin1String(file), "kept");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/captures")));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/transcripts")));
    // Pairs of target and link. They cover files in the bundle folder, one inside transcripts, the
    // whole captures folder, and a target that does not exist, where writing through the link
    // would create a file outside.
    const std::pair<QString, QString> links[] = {
        {outside + QStringLiteral("/brief.txt"), bundle + QStringLiteral("/brief.md")},
        {outside + QStringLiteral("/quotes.txt"), bundle + QStringLiteral("/quotes.md")},
        {outside + QStringLiteral("/alerts.txt"), bundle + QStringLiteral("/alerts.md")},
        {outside + QStringLiteral("/not-yet-there.json"), bundle + QStringLiteral("/metadata.json")},
        {outside + QStringLiteral("/transcript.txt"), bundle + QStringLiteral("/transcripts/CBS Live.md")},
        {outside + QStringLiteral("/captures"), bundle + QStringLiteral("/captures")},
    };
    for (const auto &[target, link] : links)
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();

    EXPECT_EQ(exportOk(coverage), bundle);

    // Both checks are needed: the first fails if the link is still there, the second if it was
    // removed and nothing took its place.
    for (const auto &[target, link] : links) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link is replaced";
        EXPECT_TRUE(QFileInfo(link).exists());
    }
    EXPECT_EQ(test::readFile(bundle + QStringLiteral("/quotes.md")),
              test::readFile(test::fixturePath("live/bundle/Election night/quotes.md")));
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/captures/CBS Live_42s_AAAA.png")));
    // The comparison covers names as well as bytes, so a new not-yet-there.json or an image in
    // outside/captures would fail it too.
    const std::map<QString, QByteArray> untouched = {{QStringLiteral("alerts.txt"), "kept"},
                                                     {QStringLiteral("brief.txt"), "kept"},
                                                     {QStringLiteral("quotes.txt"), "kept"},
                                                     {QStringLiteral("transcript.txt"), "kept"}};
    EXPECT_EQ(filesBelow(outside), untouched) << "nothing outside is written, replaced or made";
    // Hidden entries are listed because a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(bundle).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"alerts.md", "brief.md", "captures", "metadata.json", "quotes.md", "transcripts"}))
        << "no temporary file is left";
}

// Names from the store fit a file name's 255 bytes, lose their control characters and
// stay distinct, so every file of the bundle is written.
TEST_F(CoverageExporterTest, LongNamesAndNamesWithControlCharactersStillGiveEveryFile)
{
    const QString cjk = QString(90, QChar(0x5831));        // 270 bytes of UTF-8
    // With .md this title makes 253 bytes and fits, but _42s_AAAA.png brings the capture's name to
    // 263, so the title has to be cut there.
    const QString longTitle = QString(250, u'T');           // with "_<n>s_<image>" past 255 bytes
    const QString longer = QString(300, u'L') + QStringLiteral(" one");
    const QString longerStill = QString(300, u'L') + QStringLiteral(" two"); // the same once cut
    const CoverageSession coverage = addCoverage(cjk);
    const LiveSession first = addSession(coverage, longTitle, T0);
    // This title and the next lose their endings in the cut, and whatever then tells the two names
    // apart has to fit in the 255 bytes as well.
    const LiveSession second = addSession(coverage, longer, T0 + 1);
    const LiveSession third = addSession(coverage, longerStill, T0 + 2);
    const LiveSession withNul = addSession(coverage, QStringLiteral("Night") + QChar(0) + QStringLiteral("Shift\x01"), T0 + 3);
    for (const LiveSession &session : {first, second, third, withNul})
        addSegment(session, 1, QStringLiteral("said on ") + session.id);
    test::writeFile(capturesFolder + QStringLiteral("/AAAA.png"), "png");
    addCapture(first, capturesFolder + QStringLiteral("/AAAA.png"), 42);
    addCapture(withNul, capturesFolder + QStringLiteral("/AAAA.png"), 42);

    const QString folder = exportOk(coverage);

    // An empty folder would turn the paths below into /transcripts and /captures at the root, so
    // the test ends here after a failed export.
    ASSERT_FALSE(folder.isEmpty());
    const QString folderName = QFileInfo(folder).fileName();
    EXPECT_LE(folderName.toUtf8().size(), 255);
    EXPECT_TRUE(cjk.startsWith(folderName)) << "cut between characters";
    // 85 characters of three bytes each fill the 255 bytes exactly, out of the 90 given.
    EXPECT_EQ(folderName.size(), 85);
    const QStringList transcripts = QDir(folder + QStringLiteral("/transcripts")).entryList(QDir::Files);
    EXPECT_EQ(transcripts.size(), 4);
    EXPECT_TRUE(transcripts.contains(QStringLiteral("NightShift.md"))) << transcripts.join(u',').toStdString();
    const QStringList captures = QDir(folder + QStringLiteral("/captures")).entryList(QDir::Files);
    EXPECT_EQ(captures.size(), 2);
    EXPECT_TRUE(captures.contains(QStringLiteral("NightShift_42s_AAAA.png"))) << captures.join(u',').toStdString();
    for (const QString &name : transcripts + captures) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_FALSE(std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }));
    }
    for (const LiveSession &session : {first, second, third, withNul}) {
        SCOPED_TRACE(session.id.toStdString());
        // Cut names no longer show which stream they belong to, so the files are searched for the
        // id. A count of 0 means a transcript was lost or overwritten, 2 that it was written
        // twice.
        const auto holding = std::count_if(transcripts.cbegin(), transcripts.cend(), [&](const QString &name) {
            return test::readFile(folder + QStringLiteral("/transcripts/") + name).contains(session.id.toUtf8());
        });
        EXPECT_EQ(holding, 1) << "each stream's transcript in a file of its own";
    }
    EXPECT_EQ(metadataOf(folder)["captureCount"], 2);
}

TEST_F(CoverageExporterTest, ACaptureRowPointingOutsideTheCapturesFolderIsCountedButNotRead)
{
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    const LiveSession session = addSession(coverage, QStringLiteral("Feed"), T0);
    const QString outside = home.path() + QStringLiteral("/private.png");
    test::writeFile(outside, "not a capture");
    addCapture(session, outside, 3);
    // This path begins with the captures folder but leaves it through the two dots, so comparing
    // the start of the string is not enough to keep it out.
    addCapture(session, capturesFolder + QStringLiteral("/../private.png"), 4);

    const QString folder = exportOk(coverage);

    EXPECT_TRUE(QDir(folder + QStringLiteral("/captures")).isEmpty());
    // The count follows the rows in the store, not the images copied, so it stays 2 while the
    // folder is empty.
    EXPECT_EQ(metadataOf(folder)["captureCount"], 2);
}

TEST_F(CoverageExporterTest, AFolderThatCannotBeWrittenStopsTheExportAndKeepsWhatWasWritten)
{
    const CoverageSession coverage = givenElectionNight();
    const QString transcripts = destination + QStringLiteral("/Election night/transcripts");
    ASSERT_TRUE(QDir().mkpath(transcripts));
    test::ReadOnlyFile locked(transcripts);
    // An account such as root can write despite the permissions, and then the failure under test
    // cannot be brought about.
    if (!cannotWriteIn(transcripts))
        GTEST_SKIP() << "the folder cannot be made read-only here";

    const Result<QString, ExportError> exported = exportInto(coverage, destination);

    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error().kind, ExportError::Kind::CouldNotSave);
    // CBS Live started first, and its transcript is the first to fail. The brief and the quotes
    // are written ahead of the transcripts and stay; metadata.json comes later, so it is missing
    // when the export stops here.
    EXPECT_EQ(exported.error().filePath, transcripts + QStringLiteral("/CBS Live.md"));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Election night/brief.md")));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Election night/quotes.md")));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/Election night/metadata.json")));
}

TEST_F(CoverageExporterTest, ADestinationThatCannotBeWrittenGivesTheError)
{
    const CoverageSession coverage = givenElectionNight();
    // With the destination locked, the bundle's own folder cannot be made, so the error names that
    // folder and not a file inside it.
    test::ReadOnlyFile locked(destination);
    if (!cannotWriteIn(destination))
        GTEST_SKIP() << "the folder cannot be made read-only here";

    const Result<QString, ExportError> exported = exportInto(coverage, destination);

    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error().filePath, destination + QStringLiteral("/Election night"));
    EXPECT_TRUE(exported.error().description().contains(QStringLiteral("Election night")));
}

} // namespace
} // namespace quillora
