#include "export/libraryimport/apprelaunch.h"
#include "export/libraryimport/libraryimporter.h"
#include "packstorefixture.h"
#include "packtestsupport.h"
#include "support/environmentoverride.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace LibraryImporter;

const QString containerSegment = QStringLiteral("/Users/ann/Library/Containers/com.quillora/Data/Library/Application Support/Quillora");

// Writes another library's database at `dataFolder` with our migrator stopped
// before its last migrations, the way an older build left it.
void makeOtherLibrary(const QString &dataFolder, const std::function<void(Connection &)> &fill = {})
{
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    auto queue = DatabaseQueue::open(dataFolder + "/quillora.sqlite");
    ASSERT_TRUE(queue.ok());
    Migrator older;
    const Migrator all = AppDatabase::migrator();
    for (const auto &migration : all.migrations()) {
        if (migration.name == QLatin1String("v16-chat-messages"))
            break;
        older.registerMigration(migration.name, migration.step);
    }
    ASSERT_TRUE(older.migrate(**queue).ok());
    if (fill) {
        auto filled = (*queue)->write([&](Connection &db) -> Result<void, StoreError> {
            fill(db);
            return {};
        });
        ASSERT_TRUE(filled.ok());
    }
}

QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// SetUp: this library (the store) in a fresh home with a temporary folder of its
// own, and the other library's data folder under "picked/Quillora" holding a
// local video whose id has an apostrophe, a video-service video, a video that is
// here already, their notes, transcript, captures (with images) and a playlist.
class LibraryImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        ASSERT_TRUE(QDir().mkpath(tmp()));
        lib.addVideo("youtube:here", "Here", "youtube:here");
        lib.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('p', 'Mine', 5, 1)");
        writeFile(otherData() + "/captures/f1.png", "image one");
        writeFile(otherData() + "/captures/f3.png", "image three");
        writeFile(lib.home->path() + "/elsewhere/outside.png", "private");
        makeOtherLibrary(otherData(), [&](Connection &db) {
            for (const char *id : {"/Users/ann/it's.mp4", "youtube:y1", "youtube:here"}) {
                exec(db, "INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt, bookmark) "
                         "VALUES (?, ?, 'T', 1, 1, 2, x'0102')",
                     {QString(id), QString(id)});
            }
            exec(db, "INSERT INTO notes (id, videoId, timestampSeconds, body, createdAt, updatedAt) VALUES "
                     "('n1', '/Users/ann/it''s.mp4', 1, 'ribosomes translate', 1, 1), ('n2', 'youtube:y1', 1, 'b', 1, 1)");
            exec(db, "INSERT INTO transcript_segments (id, videoId, startSeconds, endSeconds, text, createdAt) "
                     "VALUES ('t1', 'youtube:y1', 0, 1, 'mitochondria make energy', 1)");
            exec(db, "INSERT INTO captured_frames (id, videoId, timestampSeconds, imagePath, createdAt) VALUES "
                     "('f1', '/Users/ann/it''s.mp4', 1, ?, 1), ('f2', '/Users/ann/it''s.mp4', 2, ?, 1), "
                     "('f3', 'youtube:here', 3, ?, 1)",
                 {containerSegment + "/captures/f1.png", lib.home->path() + "/elsewhere/outside.png",
                  containerSegment + "/captures/f3.png"});
            exec(db, "INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('p', 'Theirs', 0, 1)");
            exec(db, "INSERT INTO playlist_items (id, playlistId, videoId, sortOrder) VALUES ('pi1', 'p', 'youtube:y1', 0)");
        });
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    QString tmp() const { return lib.home->path() + "/tmp"; }
    QString picked() const { return lib.home->path() + "/picked"; }
    QString otherData() const { return picked() + "/Quillora"; }

    std::shared_ptr<SourceLibrary> openOther()
    {
        auto opened = LibraryImporter::open(picked());
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : qPrintable(description(opened.error())));
        return opened.ok() ? *opened : nullptr;
    }

    Library lib;
};

TEST_F(LibraryImporterTest, EveryCandidateDepthFindsTheLibraryAndAnotherFolderDoesNot)
{
    for (const char *depth : {"/Data/Library/Application Support/Quillora", "/Library/Application Support/Quillora",
                              "/Application Support/Quillora", "/Quillora", ""}) {
        SCOPED_TRACE(depth);
        const QString container = lib.home->path() + "/container-" + QString::number(qHash(QString(depth)));
        makeOtherLibrary(container + depth);
        auto opened = LibraryImporter::open(container);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ((*opened)->folder, QDir::cleanPath(container + depth));
        (*opened)->close();
    }
    auto refused = LibraryImporter::open(lib.home->path() + "/elsewhere");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(description(refused.error()),
              QStringLiteral("No Quillora library found there. In the list, click “Quillora” (the library copied from "
                             "another computer) and choose Import."));
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST_F(LibraryImporterTest, TheCopyIsMigratedAndTheOtherLibrarysFilesStayAsTheyWere)
{
    const QStringList before = listTree(otherData());
    const QByteArray hash = sha256(otherData() + "/quillora.sqlite");

    auto source = openOther();
    ASSERT_TRUE(source);
    // Only the database: the other library has no "-wal" or "-shm" beside it.
    EXPECT_EQ(listTree(source->tempDir), QStringList({"quillora.sqlite"}));
    auto chats = source->db->read([](Connection &db) { return db.fetchInt("SELECT COUNT(*) FROM chat_messages"); });
    EXPECT_TRUE(chats.ok()) << "the copy lacks the newer table";
    auto videos = listVideos(*source);
    ASSERT_TRUE(videos.ok());
    EXPECT_EQ(videos->size(), 3u);
    const SourceVideo &local = *std::find_if(videos->begin(), videos->end(), [](const auto &v) { return !v.isYouTube; });
    EXPECT_EQ(local.noteCount, 1);
    EXPECT_FALSE(local.hasTranscript);
    EXPECT_EQ(local.openedAt, QDateTime::fromSecsSinceEpoch(2, Qt::UTC));
    ASSERT_TRUE(importVideos({"youtube:y1"}, *source, *lib.db).ok());
    source->close();

    EXPECT_EQ(sha256(otherData() + "/quillora.sqlite"), hash);
    EXPECT_EQ(listTree(otherData()), before);
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST_F(LibraryImporterTest, ChosenVideosArriveWithTheirRowsWithoutChangingWhatIsStored)
{
    auto source = openOther();
    ASSERT_TRUE(source);
    auto counts = importVideos({"/Users/ann/it's.mp4", "youtube:y1", "youtube:here"}, *source, *lib.db);
    ASSERT_TRUE(counts.ok()) << qPrintable(description(counts.error()));
    source->close();

    EXPECT_EQ(*counts, (ImportCounts{2, 2, 1}));
    // New videos lose the other computer's bookmark; the present one stays as it was.
    EXPECT_EQ(lib.strings("SELECT id || ':' || (bookmark IS NULL) || ':' || title FROM videos ORDER BY id"),
              std::vector<QString>({"/Users/ann/it's.mp4:1:T", "youtube:here:1:Here", "youtube:y1:1:T"}));
    // The present playlist keeps its name and order and gains the new item.
    EXPECT_EQ(lib.strings("SELECT name || sortOrder FROM playlists"), std::vector<QString>({"Mine5"}));
    EXPECT_EQ(lib.strings("SELECT id FROM playlist_items WHERE playlistId = 'p'"), std::vector<QString>({"pi1"}));
    // Every inserted capture row points into this captures folder, its image there;
    // the one whose path lay elsewhere is rebased, never read from its old place.
    EXPECT_EQ(lib.strings("SELECT imagePath FROM captured_frames ORDER BY id"),
              std::vector<QString>({lib.captures() + "/f1.png", lib.captures() + "/outside.png", lib.captures() + "/f3.png"}));
    EXPECT_EQ(readFile(lib.captures() + "/f1.png"), "image one");
    EXPECT_EQ(readFile(lib.captures() + "/f3.png"), "image three");
    EXPECT_FALSE(QFileInfo::exists(lib.captures() + "/outside.png"));
    // Found at once by the store's search.
    EXPECT_EQ(lib.db->searchNotes("ribosom").valueOr({}).size(), 1u);
    EXPECT_EQ(lib.db->searchTranscriptSegments("mitochond").valueOr({}).size(), 1u);
}

TEST_F(LibraryImporterTest, ASelectionOfPresentVideosOrNoneCountsZero)
{
    auto source = openOther();
    ASSERT_TRUE(source);
    EXPECT_EQ(importVideos({}, *source, *lib.db).valueOr({}), ImportCounts{});
    auto counts = importVideos({"youtube:here"}, *source, *lib.db);
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(*counts, ImportCounts{});
    source->close();
}

TEST_F(LibraryImporterTest, AViewPosingAsACopiedTableFailsTheImportAndChangesNothing)
{
    auto source = openOther();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->db
                    ->inDatabase([](Connection &db) {
                        return db.executeScript("DROP TABLE course_lectures; CREATE VIEW course_lectures AS "
                                                "SELECT 'x' AS id, 'k' AS courseId, id AS videoId, 1 AS lectureNumber, "
                                                "'t' AS title, 0 AS isCompleted FROM videos;");
                    })
                    .ok());
    auto counts = importVideos({"youtube:y1"}, *source, *lib.db);
    ASSERT_FALSE(counts.ok());
    EXPECT_TRUE(std::holds_alternative<ImportError>(counts.error()));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 1);
    source->close();
}

TEST_F(LibraryImporterTest, AFailureInsideTheTransactionLeavesTheStoreAsItWasAndDetached)
{
    lib.raw("CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    auto source = openOther();
    ASSERT_TRUE(source);

    auto failed = importVideos({"youtube:y1"}, *source, *lib.db);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(description(failed.error()).contains("refused by the test"));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'"), 0);

    lib.raw("DROP TRIGGER refuse_notes");
    auto again = importVideos({"youtube:y1"}, *source, *lib.db);
    ASSERT_TRUE(again.ok()) << qPrintable(description(again.error()));
    EXPECT_EQ(*again, (ImportCounts{1, 1, 0}));
    source->close();
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST_F(LibraryImporterTest, ImagesComeOnlyFromARealCapturesFolder)
{
    // GIVEN the other library's captures folder swapped for a link to a private
    // folder holding a file of the captured image's name
    writeFile(lib.home->path() + "/private/f1.png", "a private key");
    ASSERT_TRUE(QDir(otherData() + "/captures").removeRecursively());
    ASSERT_TRUE(QFile::link(lib.home->path() + "/private", otherData() + "/captures"));

    // WHEN its videos are imported
    auto source = openOther();
    ASSERT_TRUE(source);
    ASSERT_TRUE(importVideos({"/Users/ann/it's.mp4"}, *source, *lib.db).ok());
    source->close();

    // THEN the row arrives and the file stays where it was
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM captured_frames WHERE id = 'f1'"), 1);
    EXPECT_FALSE(QFileInfo::exists(lib.captures() + "/f1.png"));
}

TEST_F(LibraryImporterTest, OnlyRegularDatabaseFilesAreTakenAndTheCopyIsPrivate)
{
    // GIVEN a "-wal" that is a FIFO (copying it would wait for ever) and a "-shm"
    // that links to another of the user's files
    ASSERT_EQ(mkfifo(QFile::encodeName(otherData() + "/quillora.sqlite-wal").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(lib.home->path() + "/elsewhere/outside.png", otherData() + "/quillora.sqlite-shm"));

    // WHEN it is opened THEN only the database itself is copied, for this user alone
    auto source = openOther();
    ASSERT_TRUE(source);
    EXPECT_EQ(listTree(source->tempDir), QStringList({"quillora.sqlite"}));
    EXPECT_EQ(modeOf(source->tempDir), 0700);
    EXPECT_EQ(modeOf(source->tempDir + "/quillora.sqlite"), 0600);
    source->close();

    // AND a database that is itself a link is no library
    const QString linked = lib.home->path() + "/linked";
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(otherData() + "/quillora.sqlite", linked + "/quillora.sqlite"));
    auto refused = LibraryImporter::open(linked);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(std::holds_alternative<ImportError>(refused.error()));
}

TEST_F(LibraryImporterTest, TheOtherLibrarysTriggersAndViewsNeverRun)
{
    // GIVEN libraries whose migrations table fires a trigger of theirs: one that
    // plants a video, one that reads an endless view
    const char *endless = "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                          "SELECT i FROM n;";
    const struct {
        const char *name;
        std::string sql;
    } cases[] = {
        {"a planted row",
         "CREATE TRIGGER plant AFTER INSERT ON grdb_migrations BEGIN INSERT OR IGNORE INTO videos (id, filePath, title, "
         "durationSeconds, createdAt, openedAt) VALUES ('planted', 'youtube:planted', 'P', 1, 1, 1); END;"},
        {"an endless view", std::string(endless) + "CREATE TRIGGER stall AFTER INSERT ON grdb_migrations BEGIN "
                                                   "SELECT COUNT(*) FROM endless; END;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = lib.home->path() + "/other-" + QString::number(qHash(QString(c.name)));
        makeOtherLibrary(other, [&](Connection &db) { ASSERT_TRUE(db.executeScript(c.sql).ok()); });
        QElapsedTimer clock;
        clock.start();

        // WHEN it is opened and listed
        auto opened = LibraryImporter::open(other);
        ASSERT_TRUE(opened.ok()) << qPrintable(description(opened.error()));
        auto videos = listVideos(**opened);
        (*opened)->close();

        // THEN neither ran: nothing was planted, and it took no time to speak of
        ASSERT_TRUE(videos.ok());
        EXPECT_TRUE(videos->empty());
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

TEST_F(LibraryImporterTest, AStatementThatRunsPastItsTimeLimitIsStoppedWithTheImportsMessage)
{
    // GIVEN an opened library whose notes became an endless view after the opening
    auto opened = LibraryImporter::open(picked(), std::chrono::milliseconds(200));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE((*opened)
                    ->db
                    ->inDatabase([](Connection &db) {
                        return db.executeScript("DROP TABLE notes; CREATE VIEW notes AS WITH RECURSIVE n(i) AS "
                                                "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS videoId FROM n;");
                    })
                    .ok());
    QElapsedTimer clock;
    clock.start();

    // WHEN it is listed THEN the listing stops in our words
    auto videos = listVideos(**opened);
    (*opened)->close();
    ASSERT_FALSE(videos.ok());
    EXPECT_EQ(description(videos.error()),
              QStringLiteral("Reading that library took too long, so nothing was imported. It may be damaged."));
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(LibraryImporterTest, AFailedOpenLeavesNoTemporaryFolder)
{
    writeFile(lib.home->path() + "/broken/quillora.sqlite", "this is not a database, only some text of some length");
    auto opened = LibraryImporter::open(lib.home->path() + "/broken");
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(listTree(tmp()), QStringList());
}

TEST(LibraryImporterDialog, ChooseFolderAsksForOneFolderInTheHomeFolder)
{
    QTemporaryDir home;
    test::EnvironmentOverride homeVariable("HOME", QFile::encodeName(home.path()));
    FolderDialogRequest asked;
    const auto chosen = chooseFolder([&](const FolderDialogRequest &request) {
        asked = request;
        return std::optional<QString>("/chosen");
    });
    EXPECT_EQ(chosen, std::optional<QString>("/chosen"));
    EXPECT_EQ(asked.startFolder, home.path()) << "HOME, not the account's home in the password database";
    EXPECT_EQ(asked.message, QStringLiteral("Click “Quillora” in the list, then choose Import."));
    EXPECT_EQ(asked.acceptLabel, QStringLiteral("Import"));
    EXPECT_EQ(chooseFolder([](const FolderDialogRequest &) { return std::optional<QString>(); }), std::nullopt);
}

TEST(AppRelaunchTest, StartsThisApplicationWithNoArgumentsOnlyAtTheLastShutdownStep)
{
    // GIVEN a fake launcher that notes whether the single-instance listener had closed
    bool listenerClosed = false;
    std::vector<std::pair<QString, QStringList>> starts;
    AppRelaunch relaunch([&](const QString &program, const QStringList &arguments) {
        EXPECT_TRUE(listenerClosed);
        starts.emplace_back(program, arguments);
        return false;
    });

    // WHEN a relaunch is asked for, nothing starts yet
    LibraryImporter::relaunch(relaunch);
    EXPECT_TRUE(relaunch.isRequested());
    EXPECT_TRUE(starts.empty());

    // THEN the shutdown's last step starts it once, with no arguments, even when the start fails
    listenerClosed = true;
    relaunch.launchIfRequested();
    relaunch.launchIfRequested();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(starts[0].second.isEmpty());
    QCoreApplication::removePostedEvents(nullptr);
}

} // namespace
} // namespace quillora::test
