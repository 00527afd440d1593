/*
 * Imports pack files into a throwaway library and checks the result against the database, the
 * captures and recordings folders, and the temporary folder. Packs come from a real export in the
 * round trip, and elsewhere are written by hand as plain JSON or as a tar archive, so that they
 * can hold rows and members with chosen faults. The fixture then runs importPack on its own
 * library, and a test compares the returned summary or error text with what is on disk and in the
 * tables. Failed imports are also checked to leave rows, recordings and staging folders as they
 * were.
 */
#include "export/pack/packexport.h"
#include "export/pack/packcompression.h"
#include "export/pack/packimport.h"
#include "export/pack/packvalue.h"
#include "packstorefixture.h"
#include "packtestsupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <functional>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace QuilloraPack;

// The library a pack is imported into. Its temporary folder is its own, so the
// test sees every staging folder the import makes.
class PackImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt takes its temporary path from TMPDIR on Unix, so this must be set before an import
        // starts. The folder must also exist by then, and because the check below is an ASSERT,
        // the test body doesn't run if it can't be made.
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        ASSERT_TRUE(QDir().mkpath(tmp()));
    }
    // The variable belongs to the whole process, so it must not go on pointing into this test's
    // home folder, which belongs to lib and is gone once the fixture is destroyed.
    void TearDown() override { qunsetenv("TMPDIR"); }

    QString tmp() const { return lib.home->path() + "/tmp"; }
    // Both pack builders write to this one path, so a test that needs two packs must import the
    // first before it builds the second.
    QString packPath() const { return lib.home->path() + "/in.quillora"; }

    // A plain JSON manifest (read like version 1) with these tables and members.
    QString plainPack(const nlohmann::json &tables, const nlohmann::json &extra = nlohmann::json::object())
    {
        nlohmann::json manifest = {{"format", "quillora-pack"}, {"version", 1}, {"tables", tables}};
        // The extra members are merged at the top level of the manifest, beside "tables". A key
        // that is already there is replaced, so passing "tables" or "version" in extra would
        // override the values above.
        manifest.update(extra);
        writeFile(packPath(), QByteArray::fromStdString(manifest.dump()));
        return packPath();
    }

    // A version 2 pack written by hand, with its media map and staged members.
    QString archivePack(const nlohmann::json &tables, const nlohmann::json &media, std::vector<TarEntry> members = {})
    {
        const nlohmann::json manifest = {{"format", "quillora-pack"}, {"version", 2}, {"tables", tables}, {"media", media}};
        // The manifest goes in front of the caller's members, so it is the first entry of the
        // archive and callers list only the media and captures. The vector is taken by value, so
        // the insertion doesn't show in the caller's copy.
        members.insert(members.begin(), {"pack.json", TarEntry::Type::File, manifest.dump(), ""});
        writeTar(packPath(), members);
        return packPath();
    }

    // Returns the raw result, for tests that expect a failure. Those tests check the temporary
    // folder themselves, which importOk does for the others.
    Result<ImportSummary, PackFailure> import(const QString &pack) { return importPack(pack, *lib.db); }

    ImportSummary importOk(const QString &pack)
    {
        // GoogleTest's ASSERT macros can't be used in a function that returns a value, so the
        // checks here are EXPECTs and a failed import yields an empty summary. The caller then
        // runs on and reports its own mismatches as well.
        auto summary = import(pack);
        EXPECT_TRUE(summary.ok()) << (summary.ok() ? "" : qPrintable(description(summary.error())));
        EXPECT_EQ(listTree(tmp()), QStringList()) << "the staging folder is left behind";
        return summary.ok() ? *summary : ImportSummary{};
    }

    // The file path decides how an added video is counted: a local path without a restored
    // recording adds to the summary's fifth number, the videos that need relinking, while a
    // "youtube:" path doesn't.
    static nlohmann::json videoRow(const char *id, const std::string &filePath)
    {
        return {{"id", id}, {"filePath", filePath}, {"title", id}, {"durationSeconds", 10.0},
                {"lastPositionSeconds", 0}, {"createdAt", 1}, {"openedAt", 2}};
    }
    static nlohmann::json noteRow(const char *id, const char *videoId)
    {
        return {{"id", id}, {"videoId", videoId}, {"timestampSeconds", 1.0}, {"body", "pack note"}, {"createdAt", 1}, {"updatedAt", 1}};
    }
    // The image path is given as the exporting computer would have written it. The import keeps at
    // most its last name and puts that under the library's own captures folder.
    static nlohmann::json frameRow(const char *id, const char *videoId, const std::string &imagePath)
    {
        return {{"id", id}, {"videoId", videoId}, {"timestampSeconds", 1.0}, {"imagePath", imagePath}, {"createdAt", 1}};
    }

    // GoogleTest builds a new fixture for each test, so no rows or files carry over. The library
    // is constructed before SetUp runs, which is why tmp() can already use its home folder there.
    Library lib;
};

TEST_F(PackImportTest, ARoundTripCarriesEveryRowImageAndSearchableText)
{
    // GIVEN a library with two videos and all that hangs on them, exported
    Library source;
    // The two videos differ in kind on purpose. Alpha is a local file and accounts for the 1 video
    // to relink in the summary below, while Beta's "youtube:" path needs no file and adds nothing
    // to that number.
    source.addVideo("/media/alpha.mp4", "Alpha", "/media/alpha.mp4");
    source.addVideo("youtube:b", "Beta", "youtube:b");
    // Without a value here the later check that the bookmark is NULL in the target would hold even
    // if bookmarks were carried over.
    source.raw("UPDATE videos SET bookmark = x'0102' WHERE id = '/media/alpha.mp4'");
    source.addNote("n1", "/media/alpha.mp4", "chlorophyll absorbs light");
    source.raw("INSERT INTO transcript_segments (id, videoId, startSeconds, endSeconds, text, createdAt) "
               "VALUES ('t1', 'youtube:b', 0, 2.5, 'photosynthesis begins here', 1)");
    // The bytes include a zero and others that aren't valid UTF-8, so handling the image as text
    // anywhere on the way would change it and fail the comparison at the end.
    writeFile(source.captures() + "/frame.png", QByteArray::fromHex("89504e470d0a1a0a00ff"));
    source.addCapture("f1", "/media/alpha.mp4", source.captures() + "/frame.png");
    // From here on the point is to fill the tables, since the loop below demands at least one row
    // in each table of importOrder. A table added to that order needs a row here too.
    source.raw("INSERT INTO briefs (id, videoId, overview, keyClaims, notableQuotes, topicMap, entities, readingList, "
               "openQuestions, flashcards, followUpQuestions, createdAt, providerUsed) "
               "VALUES ('br', 'youtube:b', 'Overview', '[]', '[]', '[]', '[]', '[]', '[]', '[]', '[]', 7, 'local')");
    source.raw("INSERT INTO chat_messages (id, videoId, role, text, timestampSeconds) VALUES ('m1', 'youtube:b', 'user', 'hi', 3)");
    source.raw("INSERT INTO entities (id, canonicalName, type, aliases, enrichment, createdAt) VALUES ('e', 'Calvin', 'person', '[]', x'00ff', 1)");
    source.raw("INSERT INTO entity_appearances (id, entityId, videoId, timestampSeconds) VALUES ('ea', 'e', 'youtube:b', 1.25)");
    source.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('p', 'Biology', 0, 1)");
    source.raw("INSERT INTO playlist_items (id, playlistId, videoId, sortOrder) VALUES ('pa', 'p', '/media/alpha.mp4', 0), ('pb', 'p', 'youtube:b', 1)");
    source.raw("INSERT INTO courses (id, title, source, lectureCount, createdAt) VALUES ('k', 'Bio 101', 'mit', 2, 1)");
    source.raw("INSERT INTO course_lectures (id, courseId, videoId, lectureNumber, title) VALUES ('l1', 'k', 'youtube:b', 1, 'One')");
    source.raw("INSERT INTO formula_corrections (id, userCorrected, videoId, createdAt) VALUES ('fc', 'E=mc^2', '/media/alpha.mp4', 1)");
    const QString pack = source.home->path() + "/out.quillora";
    ASSERT_TRUE(exportPack({"/media/alpha.mp4", "youtube:b"}, QStringLiteral("p"), pack, false, *source.db).ok());

    // WHEN it is imported into another library
    Library target;
    auto summary = importPack(pack, *target.db);
    ASSERT_TRUE(summary.ok()) << qPrintable(description(summary.error()));

    // THEN the summary counts it, and every row is equal but the bookmark and the rebased image path
    EXPECT_EQ(*summary, (ImportSummary{2, 0, 1, QStringLiteral("Biology"), 1, 0}));
    for (std::string_view table : importOrder) {
        SCOPED_TRACE(std::string(table));
        // Sorting by id lines the two lists up, because the rows may have been inserted in a
        // different order in the target.
        const std::string sql = "SELECT * FROM " + std::string(table) + " ORDER BY id";
        auto before = source.db->dbQueue().read([&](Connection &c) { return fetchRowDictionaries(c, table, sql, {}); });
        auto after = target.db->dbQueue().read([&](Connection &c) { return fetchRowDictionaries(c, table, sql, {}); });
        ASSERT_TRUE(before.ok() && after.ok());
        // Two empty lists would compare equal, so this stops a table that was never filled from
        // passing unnoticed.
        EXPECT_FALSE(before->empty());
        if (table == "captured_frames")
            (*before)[0]["imagePath"] = (target.captures() + "/frame.png").toStdString();
        EXPECT_EQ(*after, *before);
    }
    // The loop makes no exception for the bookmark although the source has one and the target must
    // not, so it can pass only if the fetched rows leave that column out. It therefore needs this
    // check of its own.
    EXPECT_EQ(target.strings("SELECT bookmark IS NULL FROM videos"), std::vector<QString>({"1", "1"}));
    EXPECT_EQ(readFile(target.captures() + "/frame.png"), QByteArray::fromHex("89504e470d0a1a0a00ff"));
    // Searching for the beginning of a word shows that the imported text is indexed and not merely
    // stored. A search that fails becomes an empty list, so it shows up as 0 instead of the
    // expected 1.
    EXPECT_EQ(target.db->searchNotes("chloro").valueOr({}).size(), 1u);
    EXPECT_EQ(target.db->searchTranscriptSegments("photosynth").valueOr({}).size(), 1u);
}

TEST_F(PackImportTest, APackWhoseVideosAreAllPresentChangesNothing)
{
    lib.addVideo("v1", "Mine", "/media/mine.mp4");
    lib.addNote("n1", "v1", "my own words");
    // The same video is listed twice, yet the summary counts it as present once. Note n1 clashes
    // with the user's own note and n2 has a new id, and neither may come in, because their video
    // was already here.
    const nlohmann::json tables = {{"videos", {videoRow("v1", "/elsewhere.mp4"), videoRow("v1", "/elsewhere.mp4")}},
                                   {"notes", {noteRow("n1", "v1"), noteRow("n2", "v1")}}};

    EXPECT_EQ(importOk(plainPack(tables)), (ImportSummary{0, 1, 0, std::nullopt, 0, 0}));
    EXPECT_EQ(lib.strings("SELECT filePath FROM videos"), std::vector<QString>({"/media/mine.mp4"}));
    EXPECT_EQ(lib.strings("SELECT body FROM notes ORDER BY id"), std::vector<QString>({"my own words"}));
}

TEST_F(PackImportTest, RowsOfVideosAlreadyHereAreNotImportedEvenWhenThePackListsNoVideo)
{
    // GIVEN a video of the library, whose video-service id can be guessed, and a
    // pack listing no video at all but rows for it, and an entity of no video
    lib.addVideo("youtube:known", "Mine", "youtube:known");
    // The rows use new ids, so no clash of ids could keep them out: only the fact that their video
    // is already in the library does. The entity names no video and so isn't held back by that
    // rule.
    const nlohmann::json tables = {
        {"notes", {noteRow("n2", "youtube:known")}},
        {"transcript_segments",
         {{{"id", "t1"}, {"videoId", "youtube:known"}, {"startSeconds", 0}, {"endSeconds", 1}, {"text", "planted"}, {"createdAt", 1}}}},
        {"chat_messages", {{{"id", "m1"}, {"videoId", "youtube:known"}, {"role", "user"}, {"text", "planted"}, {"timestampSeconds", 3}}}},
        {"entities", {{{"id", "e"}, {"canonicalName", "Calvin"}, {"type", "person"}, {"aliases", "[]"}, {"createdAt", 1}}}}};

    // WHEN it is imported THEN that video gains nothing, and the entity, changing nothing, comes along
    EXPECT_EQ(importOk(plainPack(tables)), (ImportSummary{}));
    // The summary alone wouldn't show planted transcript segments or chat messages, so the tables
    // are counted directly.
    for (const char *table : {"notes", "transcript_segments", "chat_messages"})
        EXPECT_EQ(lib.count("SELECT COUNT(*) FROM " + std::string(table)), 0) << table;
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM entities"), 1);
}

TEST_F(PackImportTest, UnknownColumnsAndTablesAreLeftOut)
{
    nlohmann::json video = videoRow("v1", "/a.mp4");
    video["colour"] = "blue";
    video["bookmark"] = {{"$b64", "AQI="}};
    EXPECT_EQ(importOk(plainPack({{"videos", {video}}, {"widgets", {{{"id", "w"}}}}})).videosAdded, 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos WHERE id = 'v1'"), 1);
    // The bookmark means something only where it was made: never taken from a pack.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos WHERE bookmark IS NOT NULL"), 0);

    // A table of the order that the store lacks yields no columns, so no row.
    const nlohmann::json tables = {{"widgets", {{{"id", "w"}}}}, {"videos", {videoRow("v2", "/b.mp4")}}};
    // Calls insertTables directly because the order of tables has to name one that the store
    // lacks. That table comes first, so if it caused an error the video after it would not be
    // added and the count of 1 would fail.
    auto summary = lib.db->dbQueue().write(
        [&](Connection &db) { return insertTables(db, {"v2"}, {"widgets", "videos"}, tables, {}); });
    ASSERT_TRUE(summary.ok()) << qPrintable(description(summary.error()));
    EXPECT_EQ(summary->videosAdded, 1);
}

TEST_F(PackImportTest, APresentPlaylistKeepsItsNameAndGainsTheNewItems)
{
    // The name and the sort order both differ from the pack's, so the joined text "Mine3" checked
    // below would read "Theirs0" if the pack's row replaced this one.
    lib.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('p', 'Mine', 3, 1)");
    const nlohmann::json tables = {
        {"videos", {videoRow("v1", "youtube:v1")}},
        {"playlists", {{{"id", "p"}, {"name", "Theirs"}, {"sortOrder", 0}, {"createdAt", 9}}}},
        {"playlist_items", {{{"id", "i1"}, {"playlistId", "p"}, {"videoId", "v1"}, {"sortOrder", 0}}}}};
    // The summary reports the pack's name for the playlist, "Theirs", even though the library
    // keeps its own.
    EXPECT_EQ(importOk(plainPack(tables)), (ImportSummary{1, 0, 0, QStringLiteral("Theirs"), 0, 0}));
    EXPECT_EQ(lib.strings("SELECT name || sortOrder FROM playlists"), std::vector<QString>({"Mine3"}));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM playlist_items WHERE playlistId = 'p'"), 1);
}

TEST_F(PackImportTest, RecordingsTakeAFreeNameAndTheVideoPointsAtIt)
{
    writeFile(lib.recordings() + "/talk.m4a", "mine");
    using T = TarEntry::Type;
    // Both packs carry a recording under the same member name, and only its contents tell them
    // apart. The "0-" in front is dropped, leaving talk.m4a, which the user already has. So v1
    // gets "talk (2).m4a", and v2, finding that taken as well, gets "talk (3).m4a".
    const auto packOf = [&](const char *id) {
        return archivePack({{"videos", {videoRow(id, "/old/talk.m4a")}}}, {{id, "media/0-talk.m4a"}},
                           {{"media/0-talk.m4a", T::File, std::string("recording of ") + id, ""}});
    };

    EXPECT_EQ(importOk(packOf("v1")), (ImportSummary{1, 0, 0, std::nullopt, 0, 1}));
    EXPECT_EQ(importOk(packOf("v2")).recordingsIncluded, 1);

    EXPECT_EQ(readFile(lib.recordings() + "/talk.m4a"), "mine");
    EXPECT_EQ(readFile(lib.recordings() + "/talk (2).m4a"), "recording of v1");
    EXPECT_EQ(readFile(lib.recordings() + "/talk (3).m4a"), "recording of v2");
    EXPECT_EQ(lib.strings("SELECT filePath FROM videos ORDER BY id"),
              std::vector<QString>({lib.recordings() + "/talk (2).m4a", lib.recordings() + "/talk (3).m4a"}));
    // Another's recording is kept as the user's own are: theirs alone.
    EXPECT_EQ(modeOf(lib.recordings() + "/talk (2).m4a"), 0600);
}

TEST_F(PackImportTest, RecordingsOfPresentVideosAndBadMediaEntriesAreNotRestored)
{
    // GIVEN a present video, and media entries that are missing, malformed or unsafe
    lib.addVideo("here", "Here", "/media/here.mp4");
    using T = TarEntry::Type;
    // Of the six videos "here" is already in the library, which gives 5 added and 1 present in the
    // summary. Five of the rows have a local path and "web" doesn't, so only a restored recording
    // can give "web" a path on disk.
    const nlohmann::json tables = {{"videos",
                                    {videoRow("here", "/x.m4a"), videoRow("missing", "/x.m4a"), videoRow("folder", "/x.m4a"),
                                     videoRow("deeper", "/x.m4a"), videoRow("dots", "/x.m4a"), videoRow("web", "youtube:w")}}};
    // "missing" names a member that the archive lacks, "folder" one outside media/, "deeper" one
    // in a subfolder, and "dots" leaves ".." once its prefix is gone. Those four are the videos to
    // relink. "web" has nothing after its dash but still yields a usable name, so it is the 1
    // recording included.
    const nlohmann::json media = {{"here", "media/0-here.m4a"}, {"missing", "media/1-gone.m4a"},
                                  {"folder", "captures/f.png"},  {"deeper", "media/x/2-deep.m4a"},
                                  {"dots", "media/0-.."},        {"web", "media/5-"}};
    const QString pack = archivePack(tables, media,
                                     {{"media/0-here.m4a", T::File, "present", ""},
                                      {"captures/f.png", T::File, "image", ""},
                                      {"media/0-..", T::File, "dots", ""},
                                      {"media/5-", T::File, "dash", ""}});

    // WHEN it is imported
    const ImportSummary summary = importOk(pack);

    // THEN no recording is restored, the local ones need relinking, and nothing
    // but "5" (the name that "5-" leaves) lands in the recordings folder
    EXPECT_EQ(summary, (ImportSummary{5, 1, 0, std::nullopt, 4, 1}));
    EXPECT_EQ(listTree(lib.recordings()), QStringList({"5"}));
    EXPECT_EQ(lib.strings("SELECT filePath FROM videos WHERE id = 'web'"), std::vector<QString>({lib.recordings() + "/5"}));
}

TEST_F(PackImportTest, CaptureImagesNeverReplaceAFileAndBadEntriesAreSkipped)
{
    writeFile(lib.captures() + "/taken.png", "mine");
    // Only new.png can be written. The others are a name already taken, an empty name, a
    // subfolder, a parent reference, a hidden file, a folder other than captures, and two values
    // that aren't accepted as Base64, one of them only for lack of padding.
    const nlohmann::json files = {{"captures/taken.png", toBase64("theirs")},
                                  {"captures/new.png", toBase64("new image")},
                                  {"captures/", toBase64("empty name")},
                                  {"captures/sub/deep.png", toBase64("deeper")},
                                  {"captures/..", toBase64("parent")},
                                  {"captures/.hidden", toBase64("hidden")},
                                  {"other/x.png", toBase64("other folder")},
                                  {"captures/unpadded.png", "QQ"},
                                  {"captures/garbage.png", "!!!!"}};
    const nlohmann::json tables = {{"videos", {videoRow("v1", "/a.mp4")}},
                                   {"captured_frames", {frameRow("f1", "v1", "/Users/x/captures/taken.png")}}};
    // The summary isn't needed, but importOk still checks that the import succeeds: a bad entry is
    // skipped and doesn't fail the whole pack.
    importOk(plainPack(tables, {{"files", files}}));

    EXPECT_EQ(listTree(lib.captures()), QStringList({"new.png", "taken.png"}));
    EXPECT_EQ(readFile(lib.captures() + "/taken.png"), "mine");
    EXPECT_EQ(readFile(lib.captures() + "/new.png"), "new image");
    // The frame's path is rebased by its last name, so it points at the taken.png in this library
    // even though the pack's image of that name was not written.
    EXPECT_EQ(lib.strings("SELECT imagePath FROM captured_frames"), std::vector<QString>({lib.captures() + "/taken.png"}));
    // Nothing reached the application folder outside the captures folder.
    QStringList written = listTree(lib.folder()).filter(QRegularExpression("^(?!quillora\\.sqlite)"));
    // The filter drops names that begin with quillora.sqlite, so the database and any side files
    // SQLite keeps next to it don't count. What remains must be the captures folder and its two
    // images.
    EXPECT_EQ(written, QStringList({"captures/", "captures/new.png", "captures/taken.png"}));
}

TEST_F(PackImportTest, HostileImagePathsEndInsideTheCapturesFolder)
{
    const std::string outside = (lib.home->path() + "/secret.txt").toStdString();
    // Two of these paths, f1 and f4, end in a name that can be used, and they keep it. The other
    // four end in nothing, in "..", or in a hidden name, and get a made-up name instead.
    const nlohmann::json tables = {{"videos", {videoRow("v1", "/a.mp4")}},
                                   {"captured_frames",
                                    {frameRow("f1", "v1", "../quillora.sqlite"), frameRow("f2", "v1", ".."),
                                     frameRow("f3", "v1", ""), frameRow("f4", "v1", outside), frameRow("f5", "v1", "/"),
                                     frameRow("f6", "v1", "/x/captures/.hidden.png")}}};
    importOk(plainPack(tables));

    const std::vector<QString> paths = lib.strings("SELECT imagePath FROM captured_frames ORDER BY id");
    // An ASSERT, because the lines below index into the list. Sorting by id makes paths[0] the
    // path of f1 and paths[5] that of f6.
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths[0], lib.captures() + "/quillora.sqlite");
    EXPECT_EQ(paths[3], lib.captures() + "/secret.txt");
    // The made-up name differs on each run, so it is matched by its form: 36 characters, the
    // length of a UUID in text. The folder is escaped because its path may hold characters that
    // mean something in a pattern, such as a dot.
    for (const QString &path : {paths[1], paths[2], paths[4], paths[5]})
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(lib.captures()) + "/missing-[0-9A-F-]{36}\\.png$")
                        .match(path)
                        .hasMatch())
            << path.toStdString();
}

TEST_F(PackImportTest, AChildRowWithoutItsParentFailsTheImportInOurWordsAndChangesNothing)
{
    // This video must be the only one left after each case, which shows both that the pack's v1
    // didn't stay and that the library's own rows weren't touched.
    lib.addVideo("v0", "Mine", "/m.mp4");
    const struct {
        const char *name;
        nlohmann::json rows;
        QString text;
    } cases[] = {
        {"a note of a video neither holds",
         {{"notes", {noteRow("n1", "ghost")}}},
         QStringLiteral("This pack is damaged: a note (“n1”) belongs to a video that isn't in it (“ghost”).")},
        {"a mention of an entity the pack lacks",
         {{"entity_appearances", {{{"id", "ea"}, {"entityId", "nobody"}, {"videoId", "v1"}, {"timestampSeconds", 1}}}}},
         QStringLiteral("This pack is damaged: an entity mention (“ea”) points to something that isn't in it.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json tables = c.rows;
        // Both packs also hold a sound video, so there is a row that must not survive the failure.
        // The second case needs it too: its mention belongs to v1, which leaves the entity as the
        // only missing parent.
        tables["videos"] = {videoRow("v1", "/a.mp4")};
        auto summary = import(plainPack(tables));
        ASSERT_FALSE(summary.ok());
        EXPECT_EQ(description(summary.error()), c.text);
        EXPECT_EQ(lib.strings("SELECT id FROM videos"), std::vector<QString>({"v0"}));
        EXPECT_EQ(listTree(tmp()), QStringList());
    }
}

TEST_F(PackImportTest, RecordingsArriveOnlyOnceTheirRowsAreCommittedFromAPrivateStagingFolder)
{
    // GIVEN a look into the folders from inside the import's write transaction,
    // where a killed import would stop
    QStringList recordingsDuringInsert;
    std::vector<int> stagingModes;
    // SQLite gets a pointer to this object, and the object refers to the two lists above, so all
    // three must stay alive for as long as an insert into videos can call it.
    std::function<void()> look = [&] {
        recordingsDuringInsert = listTree(lib.recordings());
        for (const QString &name : QDir(tmp()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            stagingModes.push_back(modeOf(tmp() + "/" + name));
    };
    // SQLite keeps functions and temporary triggers per connection. The look works only because
    // the function, the trigger and the import all use the connection behind this queue.
    lib.db->dbQueue().inDatabase([&](Connection &c) {
        sqlite3_create_function(
            c.handle(), "look", 0, SQLITE_UTF8, &look,
            [](sqlite3_context *context, int, sqlite3_value **) {
                (*static_cast<std::function<void()> *>(sqlite3_user_data(context)))();
                // The trigger's SELECT throws the value away, so the function matters only for its
                // side effect.
                sqlite3_result_null(context);
            },
            nullptr, nullptr);
    });
    // The trigger fires once for each inserted video. The pack has one video, so there is a single
    // look, and it happens while the import's transaction is still open.
    lib.raw("CREATE TEMP TRIGGER look_at_videos AFTER INSERT ON main.videos BEGIN SELECT look(); END");
    using T = TarEntry::Type;
    const QString pack = archivePack({{"videos", {videoRow("v1", "/a.m4a")}}}, {{"v1", "media/0-talk.m4a"}},
                                     {{"media/0-talk.m4a", T::File, "audio", ""}});

    // WHEN it is imported
    EXPECT_EQ(importOk(pack).recordingsIncluded, 1);

    // THEN the recording was not yet in the library while its row was written,
    // and the staging folder was the user's alone
    EXPECT_EQ(recordingsDuringInsert, QStringList());
    // Exactly one mode means that the trigger fired once and saw one staging folder. It also gives
    // the check before it its force, since the list of recordings starts out empty and would stay
    // so if the look had never run.
    EXPECT_EQ(stagingModes, std::vector<int>({0700}));
    EXPECT_EQ(listTree(lib.recordings()), QStringList({"talk.m4a"}));
}

TEST_F(PackImportTest, AFailedTransactionMovesNoRecording)
{
    // GIVEN a store that refuses every note (a trigger for this test only)
    lib.raw("CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    using T = TarEntry::Type;
    // The video and its recording are valid and only the note is refused, so the recording would
    // have been restored had the transaction gone through.
    const QString pack = archivePack({{"videos", {videoRow("v1", "/a.m4a")}}, {"notes", {noteRow("n1", "v1")}}},
                                     {{"v1", "media/0-talk.m4a"}}, {{"media/0-talk.m4a", T::File, "audio", ""}});

    auto summary = import(pack);

    ASSERT_FALSE(summary.ok());
    EXPECT_TRUE(description(summary.error()).contains("refused by the test"));
    EXPECT_EQ(listTree(lib.recordings()), QStringList());
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. If the
    // video was inserted before the note, it is gone only because the import rolls the whole
    // transaction back.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 0);
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST_F(PackImportTest, APackWhoseFilesDoNotFitTheFreeSpaceIsRefusedBeforeWritingThem)
{
    // GIVEN a pack whose recording announces a pebibyte, after a manifest that lists it
    const QByteArray manifest = QByteArray::fromStdString(
        nlohmann::json{{"format", "quillora-pack"}, {"version", 2}, {"tables", {{"videos", {videoRow("v1", "/t.m4a")}}}},
                       {"media", {{"v1", "media/0-talk.m4a"}}}}
            .dump());
    QByteArray tar = tarEntryStart("pack.json", manifest.size(), manifest);
    // Tar data fills whole blocks of 512 bytes, so the next header is found only after this
    // padding. A manifest of 300 bytes gets 212 zeros, and the outer remainder makes one of
    // exactly 1024 bytes get none instead of 512.
    tar += QByteArray((512 - manifest.size() % 512) % 512, '\0');
    // The header announces 2^50 bytes but only 1 MiB follows, so the test needs no huge file. The
    // cast matters because shifting a plain int by 50 would be undefined. The refusal has to come
    // from the announced size, before the import finds that the data ends early.
    tar += tarEntryStart("media/0-talk.m4a", std::int64_t(1) << 50, QByteArray(1 << 20, 't'));
    writeFile(packPath(), *PackCompression::compress(tar));

    // WHEN it is imported THEN it is refused in our words, and nothing is written or left
    auto summary = import(packPath());
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(description(summary.error()),
              QStringLiteral("There isn't enough free space on this computer for the recordings and captures in this pack."));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 0);
    EXPECT_EQ(listTree(lib.recordings()), QStringList());
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST_F(PackImportTest, ARefusedPackLeavesNoStagingFolder)
{
    // This is neither a JSON manifest nor a compressed archive, so the import fails before there
    // are any rows to look at, and the temporary folder must be empty after this early failure
    // too.
    writeFile(packPath(), "not a pack at all");
    auto summary = import(packPath());
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(description(summary.error()), QStringLiteral("This file isn't a Quillora Pack, or it's damaged."));
    EXPECT_EQ(listTree(tmp()), QStringList());
}

} // namespace
} // namespace quillora::test
