/*
 * Exports small libraries to a pack file and reads each one back, checking which rows, images and
 * recordings travel and which of the two formats is chosen. Version 1 carries images as Base64
 * inside the manifest, while version 2 is an archive with images and recordings as separate files.
 * Most tests change the fixture's database or files, call exportAndRead, and then compare the
 * manifest and the staging folder. The tests of failure call exportPack directly and look at the
 * error text and at what is left on disk.
 */
#include "export/pack/packexport.h"
#include "export/pack/packlimits.h"
#include "export/pack/packvalue.h"
#include "packstorefixture.h"
#include "packtestsupport.h"

#include <QFileInfo>

#include <unistd.h>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace QuilloraPack;

// SetUp: two videos "a" (Alpha) and "b" (Beta) and a third, "c", never packed; a
// playlist "Mix" holding a and c.
class PackExportTest : public ::testing::Test {
protected:
    // The file paths given here have no files behind them. Tests that need a recording write one
    // and point filePath at it.
    void SetUp() override
    {
        lib.addVideo("a", "Alpha", "/media/alpha.mp4");
        lib.addVideo("b", "Beta", "youtube:b");
        lib.addVideo("c", "Gamma", "/media/gamma.mp4");
        lib.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('p', 'Mix', 0, 1)");
        lib.raw("INSERT INTO playlist_items (id, playlistId, videoId, sortOrder) VALUES ('pa', 'p', 'a', 0), ('pc', 'p', 'c', 1)");
    }

    // The pack gets a folder of its own, so listing that folder reveals a temporary file left
    // beside it.
    QString out() const { return lib.home->path() + "/out/pack.quillora"; }
    QString staging() const { return lib.home->path() + "/staging"; }

    Manifest exportAndRead(const QSet<QString> &ids, const std::optional<QString> &playlist = std::nullopt,
                           bool recordings = false)
    {
        // exportPack fails when the destination folder is missing, so it is created first.
        QDir().mkpath(QFileInfo(out()).absolutePath());
        auto exported = exportPack(ids, playlist, out(), recordings, *lib.db);
        // error() is read only when the export failed. EXPECT is used because ASSERT can't be used
        // in a function that returns a value, so after a failure the reading below still runs.
        EXPECT_TRUE(exported.ok()) << (exported.ok() ? "" : qPrintable(description(exported.error())));
        return readBack(out(), staging());
    }

    static QStringList column(const nlohmann::json &rows, const char *name)
    {
        // Values are sorted so that tests compare which rows are present and not the order they
        // were written in. A row without the column, or with a value that isn't a string, throws
        // and fails the test.
        QStringList values;
        for (const auto &row : rows)
            values << QString::fromStdString(row.at(name).get<std::string>());
        values.sort();
        return values;
    }

    Library lib;
};

TEST_F(PackExportTest, AnEmptySetFailsWithItsTextAndWritesNothing)
{
    // This test doesn't create the destination folder, so the text also shows that the empty set
    // is reported before any trouble with the destination.
    auto exported = exportPack({}, std::nullopt, out(), false, *lib.db);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(description(exported.error()), QStringLiteral("There are no videos to export."));
    EXPECT_FALSE(QFileInfo::exists(out()));
}

TEST_F(PackExportTest, TitleIsThePlaylistsNameElseTheOneVideosTitle)
{
    // The playlist's name wins over the title of a single video, as the third case shows: "a"
    // alone would give "Alpha", but with the playlist it gives "Mix". Several videos without a
    // playlist get the general title.
    const struct {
        const char *name;
        QSet<QString> ids;
        std::optional<QString> playlist;
        const char *title;
    } cases[] = {
        {"one video", {"a"}, std::nullopt, "Alpha"},
        {"several videos", {"a", "b"}, std::nullopt, "Quillora Pack"},
        {"a playlist holding one video", {"a"}, QStringLiteral("p"), "Mix"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Manifest manifest = exportAndRead(c.ids, c.playlist);
        EXPECT_EQ(manifest.json.at("title"), c.title);
        EXPECT_EQ(manifest.json.at("format"), "quillora-pack");
        EXPECT_TRUE(manifest.json.at("createdAt").is_number_integer());
        EXPECT_TRUE(manifest.json.at("appVersion").is_string());
    }
}

TEST_F(PackExportTest, TheElevenTablesAreAlwaysThereAndPlaylistTablesOnlyWithAPlaylist)
{
    // "b" has no notes, captures or courses, so most of these tables are empty. They must still be
    // there as arrays, while the two playlist tables are absent.
    const Manifest plain = exportAndRead({"b"});
    QStringList names;
    for (const auto &table : plain.json.at("tables").items()) {
        names << QString::fromStdString(table.key());
        EXPECT_TRUE(table.value().is_array());
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"briefs", "captured_frames", "chat_messages", "course_lectures", "courses", "entities",
                                  "entity_appearances", "formula_corrections", "notes", "transcript_segments", "videos"}));

    const Manifest withPlaylist = exportAndRead({"a", "b"}, QStringLiteral("p"));
    const auto &tables = withPlaylist.json.at("tables");
    EXPECT_EQ(column(tables.at("playlists"), "id"), QStringList({"p"}));
    // Only the items of the packed videos: "c" is in the playlist but not in the pack.
    EXPECT_EQ(column(tables.at("playlist_items"), "id"), QStringList({"pa"}));
    EXPECT_EQ(column(tables.at("videos"), "id"), QStringList({"a", "b"}));
}

TEST_F(PackExportTest, RowsCarryEveryColumnButTheBookmarkWithValuesByteForByte)
{
    // GIVEN a bookmark on the video, a NULL column and a BLOB in an entity's enrichment
    const QByteArray blob = QByteArray::fromHex("00ff10e2809cc0");
    // The bookmark is given a value so that its absence from the pack can't be put down to an
    // empty column.
    lib.raw("UPDATE videos SET bookmark = ? WHERE id = 'a'", {QByteArray("bookmark bytes")});
    lib.addCapture("f1", "a", lib.captures() + "/f1.png");
    lib.raw("INSERT INTO entities (id, canonicalName, type, aliases, enrichment, createdAt) VALUES ('e', 'E', 'person', '[]', ?, 1)",
            {blob});
    lib.raw("INSERT INTO entity_appearances (id, entityId, videoId) VALUES ('ea', 'e', 'a')");

    const Manifest manifest = exportAndRead({"a"});
    const auto &tables = manifest.json.at("tables");
    const auto &video = tables.at("videos").at(0);
    EXPECT_FALSE(video.contains("bookmark"));
    // The exact count guards both ways: a column dropped from the export fails here, and so does a
    // new one that starts to travel unnoticed.
    EXPECT_EQ(video.size(), 7u);
    EXPECT_EQ(video.at("durationSeconds"), 61.5);
    const auto &frame = tables.at("captured_frames").at(0);
    // A NULL column keeps its key with a JSON null, so a reader can tell an empty value from a
    // column that was left out.
    EXPECT_TRUE(frame.contains("annotation") && frame.at("annotation").is_null());
    EXPECT_EQ(decodeValue(tables.at("entities").at(0).at("enrichment")), SqlValue(blob));
}

TEST_F(PackExportTest, SharedEntitiesAndWholeCoursesComeWithOnlyThePackedVideosRows)
{
    // GIVEN an entity that appears in a and c, and a course with lectures of a and c
    lib.raw("INSERT INTO entities (id, canonicalName, type, aliases, createdAt) VALUES ('e', 'Euler', 'person', '[]', 1)");
    // "ea" belongs to the packed video and "ec" to one that stays behind, so only "ea" may travel
    // although both point at the same entity.
    lib.raw("INSERT INTO entity_appearances (id, entityId, videoId) VALUES ('ea', 'e', 'a'), ('ec', 'e', 'c')");
    lib.raw("INSERT INTO courses (id, title, source, lectureCount, createdAt) VALUES ('k', 'Analysis', 'mit', 2, 1)");
    lib.raw("INSERT INTO course_lectures (id, courseId, videoId, lectureNumber, title) VALUES "
            "('la', 'k', 'a', 1, 'One'), ('lc', 'k', 'c', 2, 'Two')");

    const Manifest manifest = exportAndRead({"a"});
    const auto &tables = manifest.json.at("tables");
    EXPECT_EQ(column(tables.at("entities"), "id"), QStringList({"e"}));
    EXPECT_EQ(column(tables.at("entity_appearances"), "id"), QStringList({"ea"}));
    EXPECT_EQ(column(tables.at("courses"), "id"), QStringList({"k"}));
    // The course row travels whole and still says it has 2 lectures, but only the lecture of the
    // packed video comes with it.
    EXPECT_EQ(column(tables.at("course_lectures"), "id"), QStringList({"la"}));
}

TEST_F(PackExportTest, OnlyImagesInsideTheCapturesFolderArePackedAndMissingOnesKeepTheirRows)
{
    // GIVEN a capture in the captures folder, one whose file is missing, and one
    // whose row points at another of the user's files
    writeFile(lib.captures() + "/f1.png", "image one");
    writeFile(lib.home->path() + "/secret.txt", "not for sharing");
    lib.addCapture("f1", "a", lib.captures() + "/f1.png");
    lib.addCapture("f2", "a", lib.captures() + "/gone.png");
    lib.addCapture("f3", "a", lib.home->path() + "/secret.txt");
    // This path begins with the captures folder and then climbs out of it through "..". Comparing
    // the beginning of the raw text would let it in, so the path has to be resolved first.
    lib.addCapture("f4", "a", lib.captures() + "/../quillora.sqlite");
    writeFile(lib.recordings() + "/talk.m4a", "audio");
    // Version 2 needs a recording to carry. This one makes the second export below an archive, so
    // the rule about images is checked in both formats.
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'a'", {lib.recordings() + "/talk.m4a"});

    // WHEN it is packed as version 1 and as version 2
    const Manifest v1 = exportAndRead({"a"});
    const Manifest v2 = exportAndRead({"a"}, std::nullopt, true);

    // THEN every row is there, and only the image of the captures folder
    for (const Manifest *manifest : {&v1, &v2})
        EXPECT_EQ(column(manifest->json.at("tables").at("captured_frames"), "id"), QStringList({"f1", "f2", "f3", "f4"}));
    // Of the four captures only f1 has its image in the pack. The other three keep their rows, so
    // a missing or refused file never costs the user the capture's data.
    EXPECT_EQ(v1.json.at("files"), nlohmann::json({{"captures/f1.png", toBase64("image one")}}));
    EXPECT_EQ(listTree(staging() + "/captures"), QStringList({"f1.png"}));
    EXPECT_EQ(readFile(staging() + "/captures/f1.png"), "image one");
}

TEST_F(PackExportTest, RecordingsMakeAVersion2PackOnlyWhenAskedForAndPresent)
{
    writeFile(lib.captures() + "/f1.png", "image");
    lib.addCapture("f1", "a", lib.captures() + "/f1.png");
    writeFile(lib.recordings() + "/talk.m4a", "audio bytes");
    writeFile(lib.folder() + "/recordings-old/old.m4a", "old");
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'a'", {lib.recordings() + "/talk.m4a"});
    // "c" points into a folder called "recordings-old", which must not count as the recordings
    // folder. Asking for recordings with "c" alone therefore still gives version 1.
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'c'", {lib.folder() + "/recordings-old/old.m4a"});

    const struct {
        const char *name;
        QSet<QString> ids;
        bool recordings;
        int version;
    } cases[] = {
        {"not asked for", {"a"}, false, 1},
        {"asked for, none in the recordings folder", {"c"}, true, 1},
        {"asked for and present", {"a", "c"}, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Manifest manifest = exportAndRead(c.ids, std::nullopt, c.recordings);
        EXPECT_EQ(manifest.json.at("version"), c.version);
        // The form follows from the version: a version 1 pack has "files" and no "media", and a
        // version 2 pack is an archive with "media" and no "files".
        EXPECT_EQ(manifest.isArchive, c.version == 2);
        EXPECT_EQ(manifest.json.contains("files"), c.version == 1);
        EXPECT_EQ(manifest.json.contains("media"), c.version == 2);
    }
    const Manifest v2 = exportAndRead({"a", "c"}, std::nullopt, true);
    // "c" is packed too but has no entry here, since its file lies outside the recordings folder.
    // The number in the member name starts at 0.
    EXPECT_EQ(v2.json.at("media"), nlohmann::json({{"a", "media/0-talk.m4a"}}));
    EXPECT_EQ(readFile(staging() + "/media/0-talk.m4a"), "audio bytes");
    EXPECT_EQ(readFile(staging() + "/captures/f1.png"), "image");
}

TEST_F(PackExportTest, ImagesTooLargeForAVersion1ManifestTravelAsFilesOfAVersion2Pack)
{
    // GIVEN a capture whose Base64 would pass the longest string a reader takes
    const QByteArray image(PackLimits::maxTokenBytes / 4 * 3 + 1, 'i');
    // Base64 turns every 3 bytes into 4 characters, and a last incomplete group also takes 4. With
    // a limit of 4096, for example, 3072 bytes would give exactly 4096 characters and 3073 would
    // give 4100, so the one extra byte passes the limit.
    writeFile(lib.captures() + "/large.png", image);
    lib.addCapture("f1", "a", lib.captures() + "/large.png");

    // WHEN it is packed without recordings THEN it is a version 2 pack that reads back whole
    const Manifest manifest = exportAndRead({"a"});
    EXPECT_EQ(manifest.json.at("version"), 2);
    // The archive was chosen because of the image alone, so "media" is there but empty.
    EXPECT_EQ(manifest.json.at("media"), nlohmann::json::object());
    EXPECT_EQ(readFile(staging() + "/captures/large.png"), image);
}

TEST_F(PackExportTest, AFileLargerThanAReaderTakesIsNotPacked)
{
    // GIVEN a capture and a recording one byte past their limits (sparse: nothing is written)
    const auto sparse = [](const QString &path, std::int64_t size) {
        writeFile(path, "");
        QFile file(path);
        // resize() extends the file without writing its contents, so files past the limits cost
        // almost no time or disk space.
        ASSERT_TRUE(file.resize(size));
    };
    sparse(lib.captures() + "/large.png", PackLimits::maxCaptureBytes + 1);
    lib.addCapture("f1", "a", lib.captures() + "/large.png");
    sparse(lib.recordings() + "/long.mov", PackLimits::maxRecordingBytes + 1);
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'b'", {lib.recordings() + "/long.mov"});
    // With the folder in place, a missing destination can't be the cause of the failures below.
    QDir().mkpath(QFileInfo(out()).absolutePath());

    // THEN neither pack is written, with the text that says why
    for (const QSet<QString> &ids : {QSet<QString>{"a"}, QSet<QString>{"b"}}) {
        SCOPED_TRACE(ids.values().first().toStdString());
        // Recordings are asked for in both rounds because the file of "b" counts only then. For
        // "a" it is the capture that is too large.
        auto exported = exportPack(ids, std::nullopt, out(), true, *lib.db);
        ASSERT_FALSE(exported.ok());
        EXPECT_EQ(description(exported.error()),
                  QStringLiteral("These videos hold more than one pack can carry. Export them in smaller groups."));
        EXPECT_FALSE(QFileInfo::exists(out()));
    }
}

TEST_F(PackExportTest, RecordingsWithOneNameAreNumberedAndCounted)
{
    writeFile(lib.recordings() + "/monday/talk.m4a", "first recording");
    writeFile(lib.recordings() + "/tuesday/talk.m4a", "second");
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'a'", {lib.recordings() + "/monday/talk.m4a"});
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'b'", {lib.recordings() + "/tuesday/talk.m4a"});

    // "first recording" is 15 bytes and "second" is 6. The video "c" has no recording and adds
    // nothing.
    EXPECT_EQ(recordingsByteCount({"a", "b", "c"}, *lib.db), 15 + 6);
    const Manifest manifest = exportAndRead({"a", "b"}, std::nullopt, true);
    const auto &media = manifest.json.at("media");
    QStringList members{QString::fromStdString(media.at("a")), QString::fromStdString(media.at("b"))};
    // The test doesn't fix which video gets number 0, so the names are sorted here. The contents
    // below are looked up through each video's own entry, which would show the two recordings
    // being swapped.
    members.sort();
    EXPECT_EQ(members, QStringList({"media/0-talk.m4a", "media/1-talk.m4a"}));
    EXPECT_EQ(readFile(staging() + '/' + QString::fromStdString(media.at("a"))), "first recording");
    EXPECT_EQ(readFile(staging() + '/' + QString::fromStdString(media.at("b"))), "second");
}

TEST_F(PackExportTest, AnExistingDestinationIsReplacedOnlyBySuccess)
{
    writeFile(out(), "earlier pack");
    exportAndRead({"a"});
    EXPECT_NE(readFile(out()), "earlier pack");

    // A destination folder that does not exist fails cleanly, leaving nothing behind.
    const QString nowhere = lib.home->path() + "/no-such-folder/pack.quillora";
    // The message names the file and its folder and then gives a reason that depends on the
    // system, so only its beginning is compared.
    auto failed = exportPack({"a"}, std::nullopt, nowhere, false, *lib.db);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(description(failed.error())
                    .startsWith(QStringLiteral("“pack.quillora” couldn’t be saved in “%1/no-such-folder”: ").arg(lib.home->path())));
    // The export must not create the missing folder by itself.
    EXPECT_FALSE(QFileInfo::exists(lib.home->path() + "/no-such-folder"));
}

TEST_F(PackExportTest, AFailedExportKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    // The superuser can read and write in spite of the permissions set below, so the failures this
    // test needs would not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser; the archive test covers a recording failing partway";
    writeFile(lib.recordings() + "/talk.m4a", "audio");
    writeFile(lib.recordings() + "/locked.m4a", "audio");
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'a'", {lib.recordings() + "/talk.m4a"});
    lib.raw("UPDATE videos SET filePath = ? WHERE id = 'b'", {lib.recordings() + "/locked.m4a"});
    writeFile(out(), "earlier pack");
    const QString folder = QFileInfo(out()).absolutePath();

    // A recording that cannot be read
    QFile::setPermissions(lib.recordings() + "/locked.m4a", QFileDevice::WriteOwner);
    // "talk.m4a" can be read and "locked.m4a" can't, so the export fails on one recording of two.
    // The earlier pack must survive, and the folder must hold nothing else.
    EXPECT_FALSE(exportPack({"a", "b"}, std::nullopt, out(), true, *lib.db).ok());
    EXPECT_EQ(readFile(out()), "earlier pack");
    EXPECT_EQ(listTree(folder), QStringList({"pack.quillora"}));

    // A destination folder made read-only
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Only "a" is exported and without recordings, so the locked file plays no part. What fails is
    // making a new file in a folder that can't be written to.
    EXPECT_FALSE(exportPack({"a"}, std::nullopt, out(), false, *lib.db).ok());
    // Write permission is given back before the checks, so the folder can be removed when the test
    // ends. EXPECT above doesn't stop the test, so this line runs even after a failure there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(out()), "earlier pack");
    EXPECT_EQ(listTree(folder), QStringList({"pack.quillora"}));
}

} // namespace
} // namespace quillora::test
