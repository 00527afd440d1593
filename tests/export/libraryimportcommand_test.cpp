/*
 * Tests importing videos from another library, from the wording of the messages to the full
 * command. The first part checks texts and the second the picker's model, both without a database.
 * The last part runs the command on two real databases, with scripted dialogs that write each step
 * into one log. Comparing that log shows which dialogs came, in what order and with what text, and
 * row counts in the receiving library show what was really imported.
 */
#include "export/libraryimport/libraryimportcommand.h"
#include "export/libraryimport/libraryimportmessages.h"
#include "export/libraryimport/libraryimportpickermodel.h"
#include "packstorefixture.h"

#include "qstringprinter.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using namespace LibraryImporter;

// ---- texts ------------------------------------------------------------------------

TEST(LibraryImportMessagesTest, TheResultSaysWhatCameAndOffersARestartOnlyForNewVideos)
{
    // Added to the message only when the third count, the imported local files, is above zero.
    const QString local = QStringLiteral(" The first time you open a local video file, Quillora asks you to pick it "
                                         "again — a one-time step for the new app.");
    struct Case {
        const char *name;
        ImportCounts counts;
        QString text;
        QString informative;
        QStringList buttons;
    };
    const QStringList restart{QStringLiteral("Restart Now"), QStringLiteral("Later")};
    // The counts are videos, notes and local files, and a local file is counted among the videos
    // too: {1, 1, 1} is one video with one note. With no new videos the button list is empty,
    // which is how an alert goes without the restart offer.
    const Case cases[] = {
        {"two video-service videos", {2, 3, 0}, "Imported 2 videos",
         "3 notes came along with transcripts, briefs and captures. Restart Quillora to see them in your library.",
         restart},
        {"one local file", {1, 1, 1}, "Imported 1 video",
         "1 note came along with transcripts, briefs and captures. Restart Quillora to see them in your library." + local,
         restart},
        {"nothing new", {0, 0, 0}, "Already imported", "Those videos are already in your library.", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert = LibraryImportMessages::result(c.counts);
        EXPECT_EQ(alert.text, c.text);
        EXPECT_EQ(alert.informativeText, c.informative);
        EXPECT_EQ(alert.buttons, c.buttons);
    }
    EXPECT_EQ(LibraryImportMessages::importButtonTitle(1), QStringLiteral("Import 1 Video"));
    EXPECT_EQ(LibraryImportMessages::importButtonTitle(5), QStringLiteral("Import 5 Videos"));
}

TEST(LibraryImportMessagesTest, TheDetailLineJoinsThePartsThatApply)
{
    // A fixed locale keeps "Mar 4, 2025" from depending on the settings of the machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime march4(QDate(2025, 3, 4), QTime(12, 0), Qt::LocalTime);
    struct Case {
        const char *name;
        SourceVideo video;
        QString details;
    };
    // The kind and the number of notes are always part of the line, even "0 notes". The transcript
    // and the date appear only when the video has them, and no separator is left behind for a
    // missing part.
    const Case cases[] = {
        {"a local file with everything", {"v1", "T", false, 2, true, march4}, "Local file · 2 notes · transcript · Mar 4, 2025"},
        {"a video-service video, no date", {"v2", "T", true, 1, false, std::nullopt}, "YouTube · 1 note"},
        {"a local file without notes", {"v3", "T", false, 0, false, std::nullopt}, "Local file · 0 notes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryImportMessages::rowDetails(c.video, english), c.details);
    }
    EXPECT_EQ(LibraryImportMessages::rowSymbol(cases[0].video), QStringLiteral("film"));
    EXPECT_EQ(LibraryImportMessages::rowSymbol(cases[1].video), QStringLiteral("play.rectangle"));
}

// ---- the picker's model --------------------------------------------------------------

std::vector<SourceVideo> sourceVideos(int count)
{
    // Ids run from youtube:0 and are unique, so a choice can be told apart by id alone. Video i
    // gets i notes, and the date stays unset.
    std::vector<SourceVideo> videos;
    for (int i = 0; i < count; ++i)
        videos.push_back({QStringLiteral("youtube:%1").arg(i), QStringLiteral("Video %1").arg(i), true, i, false, {}});
    return videos;
}

TEST(LibraryImportPickerModelTest, ItOpensWithEverythingSelectedAndCountsOnTheButton)
{
    LibraryImportPickerModel one(sourceVideos(1));
    EXPECT_TRUE(one.videos()->allSelected());
    EXPECT_EQ(one.importButtonTitle(), QStringLiteral("Import 1 Video"));
    EXPECT_EQ(one.selectAllTitle(), QStringLiteral("Select all (1)"));

    LibraryImportPickerModel three(sourceVideos(3));
    // Rows count from 0, so this clears the last of the three.
    three.videos()->setChecked(2, false);
    EXPECT_FALSE(three.videos()->allSelected());
    EXPECT_EQ(three.importButtonTitle(), QStringLiteral("Import 2 Videos"));
    three.videos()->setChecked(2, true);
    EXPECT_TRUE(three.videos()->allSelected());
    three.videos()->setAllSelected(false);
    // With nothing selected, accept must leave the picker open, so the same model can go on and
    // finish below once a row is checked.
    three.accept();
    EXPECT_FALSE(three.isFinished()) << "Import does nothing with none selected";
    three.videos()->setChecked(0, true);
    three.accept();
    ASSERT_TRUE(three.isFinished());
    // The choice holds the ids of the checked videos, not their rows.
    EXPECT_EQ(three.choice(), QSet<QString>{QStringLiteral("youtube:0")});
}

TEST(LibraryImportPickerModelTest, CancelFinishesOnceWithNothing)
{
    LibraryImportPickerModel picker(sourceVideos(2));
    QSignalSpy finished(&picker, &LibraryImportPickerModel::finished);
    picker.cancel();
    // The picker is already finished, so this late accept may neither emit the signal again nor
    // turn the cancelled result into a choice.
    picker.accept();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(picker.choice());
}

// ---- the command, with answering dialogs over a real other library ----------------------

// Writes every step the user sees into one log, answering alerts with `button`.
class AnsweringFeedback : public ExportFeedback {
public:
    // Keeps a reference, so the log has to outlive this object.
    explicit AnsweringFeedback(QStringList &log) : m_log(log) {}
    int showAlert(const Alert &alert) override
    {
        // An entry reads "alert: text | informative text", followed by the buttons as "[Restart
        // Now/Later]" if there are any. The tests compare these strings exactly.
        m_log << (alert.style == Alert::Style::warning ? QStringLiteral("warning: ") : QStringLiteral("alert: "))
                + alert.text + QStringLiteral(" | ") + alert.informativeText
                + (alert.buttons.isEmpty() ? QString() : QStringLiteral(" [") + alert.buttons.join(u'/') + u']');
        // The answer is an index into the alert's buttons: 0 is Restart Now and 1 is Later.
        return button;
    }
    void revealFile(const QString &) override {}
    int button = 0;

private:
    QStringList &m_log;
};

// SetUp: this library holds "youtube:here"; the other library, in "picked", holds
// it too, two video-service videos with three notes between them and one local
// file. The dialogs pick that folder and choose `chosen`; the temporary folder is
// private to the test.
class LibraryImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt takes its temporary folder from TMPDIR on Unix, so this has to be set before the
        // command runs. The copy it makes then lands in a folder that holds nothing else.
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        ASSERT_TRUE(QDir().mkpath(tmp()));
        lib.addVideo("youtube:here", "Here", "youtube:here");
        // The openedAt values fall from 30 to 5 in the order in which the picker test expects the
        // videos. Notes are spread two, one and one over y1, y2 and the local file, so the note
        // counts in the messages reveal which videos were taken.
        makeOther([](Connection &db) {
            exec(db, "INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES "
                     "('youtube:y1', 'youtube:y1', 'One', 1, 1, 30), ('youtube:y2', 'youtube:y2', 'Two', 1, 1, 20), "
                     "('file:///v/talk.mp4', '/v/talk.mp4', 'Talk', 1, 1, 10), "
                     "('youtube:here', 'youtube:here', 'Here', 1, 1, 5)");
            exec(db, "INSERT INTO notes (id, videoId, timestampSeconds, body, createdAt, updatedAt) VALUES "
                     "('n1', 'youtube:y1', 1, 'a', 1, 1), ('n2', 'youtube:y1', 2, 'b', 1, 1), "
                     "('n3', 'youtube:y2', 1, 'c', 1, 1), ('n4', 'file:///v/talk.mp4', 1, 'd', 1, 1)");
        });
    }
    void TearDown() override
    {
        // Runs after each test, so the copy has to be gone after a cancel or a failed import just
        // as after a successful one.
        EXPECT_TRUE(QDir(tmp()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << "the temporary copy is gone";
        // The variable belongs to the whole process and would otherwise point later tests at a
        // folder that no longer exists.
        qunsetenv("TMPDIR");
    }

    QString tmp() const { return lib.home->path() + "/tmp"; }
    QString picked() const { return lib.home->path() + "/picked"; }
    // Builds a library at Quillora/quillora.sqlite below the folder, using the app's own
    // migrations so that the schema matches. Without a folder it uses picked(). A failed ASSERT
    // leaves only this function: the test is marked as failed, but its caller goes on.
    void makeOther(const std::function<void(Connection &)> &fill, const QString &folder = {})
    {
        const QString data = (folder.isEmpty() ? picked() : folder) + "/Quillora";
        ASSERT_TRUE(QDir().mkpath(data));
        auto queue = DatabaseQueue::open(data + "/quillora.sqlite");
        ASSERT_TRUE(queue.ok());
        ASSERT_TRUE(AppDatabase::migrator().migrate(**queue).ok());
        auto filled = (*queue)->write([&](Connection &db) -> Result<void, StoreError> {
            fill(db);
            return {};
        });
        ASSERT_TRUE(filled.ok());
    }
    // The callbacks capture this and read folder and chosen when they are called. A test can
    // therefore change both after the command has been built, and between two runs.
    LibraryImportCommand::Interaction interaction()
    {
        return {[this](const FolderDialogRequest &request) {
                    log << QStringLiteral("folder dialog: ") + request.acceptLabel;
                    return folder;
                },
                [this](const std::vector<SourceVideo> &videos) {
                    QStringList ids;
                    for (const SourceVideo &video : videos)
                        ids << video.id;
                    log << QStringLiteral("picker: ") + ids.join(u',');
                    return chosen;
                },
                [this] {
                    log << QStringLiteral("relaunch");
                    // Noted at the moment of the request, since the copy is gone by the time
                    // runImport returns and the test could no longer tell which came first.
                    copyWhileRelaunching = !QDir(tmp()).entryList(QDir::NoDotAndDotDot | QDir::Dirs).isEmpty();
                }};
    }

    // The order of these members matters, as C++ initializes them in the order of declaration. The
    // folder below calls picked(), which needs lib, the feedback refers to the log, and the
    // command uses lib, the feedback and the callbacks. Destruction runs the other way, so the
    // command goes first.
    Library lib;
    QStringList log;
    std::optional<QString> folder = picked();
    // Stays unset unless a test sets it, which stands for cancelling the picker.
    std::optional<QSet<QString>> chosen;
    bool copyWhileRelaunching = false;
    AnsweringFeedback feedback{log};
    LibraryImportCommand command{*lib.db, feedback, interaction()};
};

TEST_F(LibraryImportCommandTest, CancellingTheFolderDialogShowsNothing)
{
    folder.reset();
    command.runImport();
    EXPECT_EQ(log, QStringList{QStringLiteral("folder dialog: Import")});
}

TEST_F(LibraryImportCommandTest, AnEmptyLibrarySaysSoAndNeverShowsThePicker)
{
    const QString empty = lib.home->path() + "/empty";
    // The database has all its tables but no rows, unlike a folder with no library in it, which
    // gets a warning instead.
    makeOther([](Connection &) {}, empty);
    folder = empty;
    command.runImport();
    EXPECT_EQ(log, (QStringList{QStringLiteral("folder dialog: Import"),
                                QStringLiteral("alert: No videos to import | That library is empty.")}));
}

TEST_F(LibraryImportCommandTest, ThePickerListsTheVideosAndCancelImportsNothing)
{
    command.runImport();
    // The video that is already in this library is listed as well; it is only at the import that
    // it does not count as new.
    EXPECT_EQ(log, (QStringList{QStringLiteral("folder dialog: Import"),
                                QStringLiteral("picker: youtube:y1,youtube:y2,file:///v/talk.mp4,youtube:here")}));
    // Only the video added in SetUp.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 1);
}

TEST_F(LibraryImportCommandTest, NewVideosAreCountedAndRestartNowAsksForTheRelaunchBeforeTheCopyGoes)
{
    // Two notes belong to y1 and one to y2, which gives the 3 in the message.
    chosen = QSet<QString>{QStringLiteral("youtube:y1"), QStringLiteral("youtube:y2")};
    feedback.button = 1; // Later
    command.runImport();
    // The folder dialog, the picker and the alert. A fourth entry would be a relaunch despite the
    // answer Later.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(2), QStringLiteral("alert: Imported 2 videos | 3 notes came along with transcripts, briefs and "
                                        "captures. Restart Quillora to see them in your library. [Restart Now/Later]"));

    // The same command runs a second time, so nothing from the first run may get in its way.
    log.clear();
    chosen = QSet<QString>{QStringLiteral("file:///v/talk.mp4")};
    feedback.button = 0; // Restart Now
    command.runImport();
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log.at(2).startsWith(QStringLiteral("alert: Imported 1 video | 1 note came along")));
    EXPECT_TRUE(log.at(2).contains(QStringLiteral("Quillora asks you to pick it again — a one-time step")));
    EXPECT_EQ(log.at(3), QStringLiteral("relaunch"));
    EXPECT_TRUE(copyWhileRelaunching) << "the source library closes after the relaunch request";
    // One video from SetUp, two from the first run and the local file from the second.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM videos"), 4);
}

TEST_F(LibraryImportCommandTest, VideosAlreadyHereGetOneButtonAndNoRelaunchOffer)
{
    chosen = QSet<QString>{QStringLiteral("youtube:here")};
    // Index 0 would mean Restart Now if that were on offer, so the missing relaunch entry shows
    // that it was not.
    feedback.button = 0;
    command.runImport();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(2), QStringLiteral("alert: Already imported | Those videos are already in your library."));
}

TEST_F(LibraryImportCommandTest, EachFailureIsShownWithItsOwnText)
{
    // The folder exists but has no library inside, so the failure comes from looking into it and
    // not from a missing path.
    QDir().mkpath(lib.home->path() + "/nothing");
    folder = lib.home->path() + "/nothing";
    command.runImport();
    EXPECT_EQ(log.last(), QStringLiteral("warning: Couldn't import library | ") + description(ImportFailure{ImportError::NotALibrary}));

    log.clear();
    folder = picked();
    chosen = QSet<QString>{QStringLiteral("youtube:y1")};
    // With a plain file in its place the captures folder cannot be created, which makes the import
    // fail after the videos have been chosen.
    writeFile(lib.captures(), "a file where the captures folder goes");
    command.runImport();
    ASSERT_EQ(log.size(), 3);
    // The title has a straight apostrophe and the error text a curly one. Both are compared as
    // written, so they must not be unified here alone.
    EXPECT_TRUE(log.at(2).startsWith(QStringLiteral("warning: Couldn't import library | “captures” couldn’t be saved")))
        << log.at(2).toStdString();
}

} // namespace
} // namespace quillora::test
