/*
 * Checks what a user reads and sees around packs: the wording of alerts and panels, the sheet
 * where videos are picked, and the commands that run imports and exports. The command tests
 * replace the dialogs with lambdas that answer from fixture fields, and replace the alerts with a
 * feedback object. Dialogs, alerts and the library-changed signal append to one shared log, so
 * comparing that log checks order as well as content. Imports and exports finish while the event
 * loop runs, so a test starts a command, waits until it is no longer busy, and then reads the log.
 */
#include "export/pack/exportvideosselection.h"
#include "export/pack/packcommands.h"
#include "export/pack/packexport.h"
#include "export/pack/packmessages.h"
#include "library/librarymodel.h"
#include "packstorefixture.h"

#include "qstringprinter.h"
#include "support/waitceiling.h"

#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using QuilloraPack::ImportSummary;

// ---- the summary alert and the other texts -------------------------------------

TEST(PackMessagesTest, TheImportSummarySaysWhatCameAlong)
{
    // The summary is filled by position: videos added, videos already there, notes, playlist name,
    // then two counts. The fifth value brings in the sentence about local video files, the sixth
    // the one about recordings. With {1, 1, 0, nullopt, 0, 2} the text speaks of 2 recordings and
    // says nothing of local files.
    struct Case {
        const char *name;
        ImportSummary summary;
        QString packFile;
        QString text;
        QString informative;
    };
    // Sentences without a count behind them are left out, except the one about notes, which
    // appears even for 0 notes. When no video was added, the title changes and the pack's name is
    // shown without its final extension only: "Week 3.Physics.quillora" becomes "Week 3.Physics".
    const Case cases[] = {
        {"one video with one note", {1, 0, 1, std::nullopt, 0, 0}, "Talk.quillora", "Added 1 video",
         "1 note came along with transcripts, briefs and captures."},
        {"two videos without notes", {2, 0, 0, std::nullopt, 0, 0}, "Talk.quillora", "Added 2 videos",
         "0 notes came along with transcripts, briefs and captures."},
        {"everything at once", {3, 2, 4, QStringLiteral("Physics"), 1, 1}, "Talk.quillora", "Added 3 videos",
         "4 notes came along with transcripts, briefs and captures. Find them in the “Physics” playlist in your "
         "Library. 2 were already in your library. 1 recording included — ready to play. Local video files aren't "
         "included in packs — the first time you open one, Quillora asks you to pick the file."},
        {"one already there has no singular", {1, 1, 0, std::nullopt, 0, 2}, "Talk.quillora", "Added 1 video",
         "0 notes came along with transcripts, briefs and captures. 1 were already in your library. 2 recordings "
         "included — ready to play."},
        {"nothing new", {0, 3, 0, std::nullopt, 0, 0}, "Talk.quillora", "Already in your library",
         "Everything in “Talk” is already here."},
        {"nothing new, a dot in the name", {0, 1, 0, std::nullopt, 0, 0}, "Week 3.Physics.quillora",
         "Already in your library", "Everything in “Week 3.Physics” is already here."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file name is passed in each case, but it shows up in the text only when nothing was
        // added.
        const Alert alert = PackMessages::importSummary(c.summary, c.packFile);
        EXPECT_EQ(alert.style, Alert::Style::informational);
        EXPECT_EQ(alert.text, c.text);
        EXPECT_EQ(alert.informativeText, c.informative);
        EXPECT_TRUE(alert.buttons.isEmpty()) << "the system's single button";
    }
}

TEST(PackMessagesTest, TheSavePanelTextsNameTheFileAndTheRecordingsSize)
{
    // Sizes are written in the default locale, so it is fixed here to get "1.5" and "2.0" with a
    // point whatever the machine's settings are.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The slash and the colon each become one hyphen and the space stays, so "A/B: C" gives "A-B-
    // C" with nothing collapsed.
    EXPECT_EQ(PackMessages::packFileName(QStringLiteral("A/B: C")), QStringLiteral("A-B- C"));
    EXPECT_EQ(PackMessages::packFileName(QStringLiteral("Week 3")), QStringLiteral("Week 3"));
    // The units are decimal: 1,500,000 / 1,000,000 is 1.5 MB, where a division by 1,048,576 would
    // give about 1.4.
    EXPECT_EQ(PackMessages::includeRecordingsTitle(1'500'000),
              QStringLiteral("Include recordings (1.5 MB) — so they play on the other computer"));
    EXPECT_EQ(PackMessages::formattedByteCount(2'000), QStringLiteral("2.0 kB")) << "decimal units";
    EXPECT_EQ(PackMessages::exportButtonTitle(1), QStringLiteral("Export 1 Video…"));
    EXPECT_EQ(PackMessages::exportButtonTitle(0), QStringLiteral("Export 0 Videos…"));
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one. The checks above don't end the test when they fail, so this line is still
    // reached.
    QLocale::setDefault(QLocale::c());
}

// ---- the export sheet's model ---------------------------------------------------

std::vector<Video> videos(std::initializer_list<const char *> ids)
{
    // Repeated ids are kept as separate entries, which the test of a video listed twice relies on.
    // Only the id and title are set: "a" becomes a video titled "Title a".
    std::vector<Video> list;
    for (const char *id : ids) {
        Video video;
        video.id = QString::fromUtf8(id);
        video.title = QStringLiteral("Title ") + video.id;
        list.push_back(video);
    }
    return list;
}

TEST(ExportVideosSelectionTest, EveryShowingStartsWithAllSelected)
{
    struct Case {
        const char *name;
        std::vector<Video> list;
        QString selectAll;
        QString button;
        bool canExport;
    };
    // An empty list counts as all selected and still can't be exported, so the two answers have to
    // be worked out separately.
    const Case cases[] = {
        {"no videos", videos({}), "Select all (0)", "Export 0 Videos…", false},
        {"one video", videos({"a"}), "Select all (1)", "Export 1 Video…", true},
        {"three videos", videos({"a", "b", "c"}), "Select all (3)", "Export 3 Videos…", true},
    };
    // One selection serves all the cases, so present() must replace the list and the choices left
    // by the case before.
    ExportVideosSelection selection;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Deselecting the previous list first means that present() has to select everything again.
        // Without this line, a choice carried over from the last showing would go unnoticed.
        selection.videos()->setAllSelected(false);
        selection.present(c.list, QStringLiteral("All Videos"));
        EXPECT_TRUE(selection.presented());
        EXPECT_TRUE(selection.videos()->allSelected());
        EXPECT_EQ(selection.selectAllTitle(), c.selectAll);
        EXPECT_EQ(selection.exportButtonTitle(), c.button);
        EXPECT_EQ(selection.canExport(), c.canExport);
    }
}

TEST(ExportVideosSelectionTest, DeselectingOneTurnsSelectAllOffAndCountsTheRest)
{
    ExportVideosSelection selection;
    selection.present(videos({"a", "b"}), QStringLiteral("Physics"));
    VideoChecklist &list = *selection.videos();
    // Row 1 is "b". One deselected video is enough to turn "select all" off, and the button then
    // counts the one that is left.
    list.setChecked(1, false);
    EXPECT_FALSE(list.allSelected());
    EXPECT_EQ(selection.exportButtonTitle(), QStringLiteral("Export 1 Video…"));
    EXPECT_FALSE(list.data(list.index(1), VideoChecklist::CheckedRole).toBool());
    list.setChecked(1, true);
    EXPECT_TRUE(list.allSelected());
    list.setAllSelected(false);
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_FALSE(selection.canExport());
    // Confirming with nothing selected must leave the sheet open, so the user can still pick a
    // video.
    selection.confirm();
    EXPECT_TRUE(selection.presented()) << "Export does nothing while none is selected";
}

TEST(ExportVideosSelectionTest, AVideoListedTwiceStillLetsSelectAllShowOn)
{
    ExportVideosSelection selection;
    // Rows 0 and 2 are the same video. The count goes by distinct id, giving 2 rather than 3, and
    // "select all" must still read as on although the selected ids are fewer than the rows.
    selection.present(videos({"a", "b", "a"}), QStringLiteral("Physics"));
    EXPECT_TRUE(selection.videos()->allSelected());
    EXPECT_EQ(selection.exportButtonTitle(), QStringLiteral("Export 2 Videos…"));
    // Deselecting row 2 also clears row 0, because the check mark belongs to the video's id and
    // not to its row.
    selection.videos()->setChecked(2, false);
    EXPECT_FALSE(selection.videos()->data(selection.videos()->index(0), VideoChecklist::CheckedRole).toBool());
}

TEST(ExportVideosSelectionTest, ExportAsksOnTheNextTurnOnceTheSheetIsClosed)
{
    ExportVideosSelection selection;
    selection.present(videos({"a", "b", "c"}), QStringLiteral("Physics"));
    selection.videos()->setChecked(0, false);
    bool closedFirst = false;
    QSignalSpy asked(&selection, &ExportVideosSelection::exportRequested);
    // This reads presented() at the moment the signal arrives. Checking it after the wait would
    // not show whether the sheet had closed before the request went out.
    QObject::connect(&selection, &ExportVideosSelection::exportRequested,
                     [&] { closedFirst = !selection.presented(); });
    // confirm() closes the sheet at once but leaves the request for a later turn of the event
    // loop, so the spy must still be empty right after the call.
    selection.confirm();
    EXPECT_FALSE(selection.presented());
    EXPECT_TRUE(asked.isEmpty()) << "not before the event loop turns";
    ASSERT_TRUE(asked.wait(test::waitCeiling()));
    EXPECT_TRUE(closedFirst);
    // The ids come in list order without the deselected "a", followed by the name given to
    // present().
    EXPECT_EQ(asked.first().at(0).toStringList(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(asked.first().at(1).toString(), QStringLiteral("Physics"));
}

// ---- the commands, with answering dialogs and a recording alert -------------------

// Writes every step the user sees into one log, so tests check their order.
class LoggingFeedback : public ExportFeedback {
public:
    // Keeps a reference to the caller's list, so that list must outlive this object.
    explicit LoggingFeedback(QStringList &log) : m_log(log) {}
    int showAlert(const Alert &alert) override
    {
        // The prefix records the alert's style, so a test that compares log lines also tells a
        // warning from a plain summary.
        m_log << (alert.style == Alert::Style::warning ? QStringLiteral("warning: ") : QStringLiteral("alert: "))
                + alert.text + QStringLiteral(" | ") + alert.informativeText;
        // Returns at once with 0, so a command carries on without waiting for a user.
        return 0;
    }
    void revealFile(const QString &path) override { m_log << QStringLiteral("reveal: ") + path; }

private:
    QStringList &m_log;
};

// SetUp: a library with a video-service video holding one note, a playlist "Physics"
// holding it and an empty playlist; dialogs that answer with `openAnswer` and
// `saveAnswer` and log what they were asked.
class PackCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib.addVideo("youtube:a", "Lecture A", "youtube:a");
        lib.addNote("n1", "youtube:a", "forces");
        lib.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('phys', 'Physics', 0, 1), "
                "('empty', 'Empty', 1, 1)");
        lib.raw("INSERT INTO playlist_items (id, playlistId, videoId, sortOrder) VALUES ('i1', 'phys', 'youtube:a', 0)");
        // The signal goes into the same log as the alerts and panels. That is what lets a test
        // prove that the library is told before the summary appears.
        QObject::connect(&commands, &PackCommands::libraryDidChange, [this] { log << QStringLiteral("libraryDidChange"); });
    }

    // The lambdas read openAnswer and saveAnswer when a panel is asked for, not when they are
    // made. Tests can therefore set an answer after the commands object has been built.
    PackPanels::Panels panels()
    {
        PackPanels::Panels answering;
        answering.open = [this] {
            log << QStringLiteral("open panel");
            return openAnswer;
        };
        answering.save = [this](const QString &name, std::int64_t bytes) {
            log << QStringLiteral("save panel: %1, %2 bytes").arg(name).arg(bytes);
            return saveAnswer;
        };
        return answering;
    }
    void waitUntilDone()
    {
        // Runs the event loop until the work is done or the ceiling is reached. A failed ASSERT
        // here leaves only this helper, so the calling test goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.isBusy(); }, test::waitCeiling()));
    }
    QString out(const QString &name) const { return lib.home->path() + u'/' + name; }
    // A pack of the library's video, written past the commands.
    QString writePack(const QString &name)
    {
        // Calling exportPack directly keeps panel and reveal lines out of the log, so a test that
        // imports this pack sees just the import's own steps.
        const QString path = out(name);
        auto written = QuilloraPack::exportPack({QStringLiteral("youtube:a")}, std::nullopt, path, false, *lib.db);
        EXPECT_TRUE(written.ok());
        return path;
    }

    Library lib;
    QStringList log;
    // Left empty, an answer stands for a cancelled panel, which is how the tests of cancelling
    // work without any setup.
    std::optional<QString> openAnswer;
    std::optional<PackPanels::ExportChoice> saveAnswer;
    LoggingFeedback feedback{log};
    // Declared last because it uses the database, the feedback and the answers above. Members are
    // destroyed in reverse order, so the commands go before the things they refer to.
    PackCommands commands{*lib.db, feedback, panels()};
};

TEST_F(PackCommandsTest, AnImportTellsTheLibraryBeforeTheSummaryEvenWhenNothingWasAdded)
{
    // The pack is made from this same library, so its one video is already there and the first
    // import adds nothing.
    const QString pack = writePack(QStringLiteral("Talk.quillora"));
    commands.importPackFile(pack);
    EXPECT_TRUE(commands.isBusy());
    waitUntilDone();
    EXPECT_EQ(log, (QStringList{QStringLiteral("libraryDidChange"),
                                QStringLiteral("alert: Already in your library | Everything in “Talk” is already here.")}));

    log.clear();
    // With the videos gone, the same pack has something to add, so the second summary counts 1
    // video and its 1 note.
    lib.raw("DELETE FROM videos");
    commands.importPackFile(pack);
    waitUntilDone();
    EXPECT_EQ(log, (QStringList{QStringLiteral("libraryDidChange"),
                                QStringLiteral("alert: Added 1 video | 1 note came along with transcripts, briefs and "
                                               "captures.")}));
}

TEST_F(PackCommandsTest, AFailedImportShowsItsErrorAndNeverTellsTheLibrary)
{
    writeFile(out(QStringLiteral("broken.quillora")), "not a pack at all");
    commands.importPackFile(out(QStringLiteral("broken.quillora")));
    waitUntilDone();
    // A single line in the log proves both halves: the warning appeared, and no library change was
    // announced.
    EXPECT_EQ(log, (QStringList{QStringLiteral("warning: Quillora Pack | This file isn't a Quillora Pack, or it's "
                                               "damaged.")}));
}

TEST_F(PackCommandsTest, TheOpenPanelImportsWhatIsChosenAndNothingWhenCancelled)
{
    commands.openPackPanel();
    EXPECT_EQ(log, QStringList{QStringLiteral("open panel")});
    EXPECT_FALSE(commands.isBusy());

    log.clear();
    openAnswer = writePack(QStringLiteral("Talk.quillora"));
    commands.openPackPanel();
    waitUntilDone();
    // The three lines are the panel, the library change and the summary. The summary's wording is
    // checked in other tests.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0), QStringLiteral("open panel"));
    EXPECT_EQ(log.at(1), QStringLiteral("libraryDidChange"));
}

TEST_F(PackCommandsTest, PacksOpenedDuringAnImportFollowItOneAfterAnother)
{
    const QString first = writePack(QStringLiteral("First.quillora"));
    writeFile(out(QStringLiteral("Second.quillora")), "broken");
    const QString third = writePack(QStringLiteral("Third.quillora"));
    // All three are handed over before the event loop runs, so the second and third arrive while
    // the first is still under way.
    commands.importPackFile(first);
    commands.importPackFile(out(QStringLiteral("Second.quillora")));
    commands.importPackFile(third);
    // The good packs log two lines each and the broken one logs one, so 2 + 1 + 2 = 5 means that
    // all three were handled. The broken pack in the middle must not stop the third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 5; }, test::waitCeiling()));
    waitUntilDone();
    EXPECT_EQ(log, (QStringList{QStringLiteral("libraryDidChange"),
                                QStringLiteral("alert: Already in your library | Everything in “First” is already here."),
                                QStringLiteral("warning: Quillora Pack | This file isn't a Quillora Pack, or it's "
                                               "damaged."),
                                QStringLiteral("libraryDidChange"),
                                QStringLiteral("alert: Already in your library | Everything in “Third” is already here.")}));
}

TEST_F(PackCommandsTest, AnEmptyPlaylistGetsThePanelThenNothingToExport)
{
    saveAnswer = PackPanels::ExportChoice{out(QStringLiteral("Empty.quillora")), false};
    commands.exportPlaylistAsPack(QStringLiteral("empty"), QStringLiteral("Empty"));
    waitUntilDone();
    // The panel comes first even though the playlist holds nothing. The lack of videos is reported
    // only after a destination has been chosen.
    EXPECT_EQ(log, (QStringList{QStringLiteral("save panel: Empty, 0 bytes"),
                                QStringLiteral("warning: Quillora Pack | There are no videos to export.")}));
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("Empty.quillora"))));
}

TEST_F(PackCommandsTest, APlaylistPackCarriesThePlaylistAndIsShownWhenWritten)
{
    saveAnswer = PackPanels::ExportChoice{out(QStringLiteral("Physics.quillora")), false};
    commands.exportPlaylistAsPack(QStringLiteral("phys"), QStringLiteral("Physics"));
    waitUntilDone();
    // An export leaves the library as it was, so no change is announced, and the written file is
    // revealed without a summary alert.
    EXPECT_EQ(log, (QStringList{QStringLiteral("save panel: Physics, 0 bytes"),
                                QStringLiteral("reveal: ") + out(QStringLiteral("Physics.quillora"))}));
    const QuilloraPack::Manifest manifest = readBack(out(QStringLiteral("Physics.quillora")), out("staging"));
    EXPECT_EQ(manifest.json.value("version", 0), 1) << "no recordings: version 1";
    ASSERT_TRUE(manifest.json["tables"].contains("playlists"));
    EXPECT_EQ(manifest.json["tables"]["playlists"][0]["name"], "Physics");
}

TEST_F(PackCommandsTest, RecordingsAreOfferedWithTheirSizeAndGoAlongWhenChosen)
{
    const QString recording = lib.recordings() + QStringLiteral("/lecture-b.m4a");
    // The 1500 bytes written here are the size that the save panel must be offered.
    writeFile(recording, QByteArray(1500, 'r'));
    lib.addVideo(QUrl::fromLocalFile(recording).toString(), "Lecture B", recording);
    struct Case {
        const char *name;
        bool include;
        int version;
    };
    for (const Case c : {Case{"left out", false, 1}, Case{"included", true, 2}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Both cases write to the same path, so the second export also replaces the pack of the
        // first.
        saveAnswer = PackPanels::ExportChoice{out(QStringLiteral("B.quillora")), c.include};
        commands.exportVideosAsPack({QUrl::fromLocalFile(recording).toString()}, QStringLiteral("Lecture B"));
        waitUntilDone();
        ASSERT_EQ(log.size(), 2);
        // The size is offered before the user decides, so it reads 1500 bytes even in the case
        // where the recording is then left out.
        EXPECT_EQ(log.at(0), QStringLiteral("save panel: Lecture B, 1500 bytes"));
        EXPECT_EQ(readBack(out(QStringLiteral("B.quillora")), out("staging")).json.value("version", 0), c.version);
    }
}

TEST_F(PackCommandsTest, ACancelledSavePanelEndsTheExportSilently)
{
    // saveAnswer is still empty, so the export ends inside this call and there is nothing to wait
    // for.
    commands.exportVideosAsPack({QStringLiteral("youtube:a")}, QStringLiteral("Lecture A"));
    EXPECT_EQ(log, QStringList{QStringLiteral("save panel: Lecture A, 0 bytes")});
    EXPECT_FALSE(commands.isBusy());
}

TEST_F(PackCommandsTest, ALibraryPagesPackEntriesReachTheCommands)
{
    LibraryModel page(*lib.db);
    commands.serveLibrary(&page);
    // With no save answer both exports stop at the panel, which is enough to show that the signals
    // arrived with their names. The second gets its panel because the cancelled first one left the
    // commands idle.
    emit page.videosPackExportRequested({QStringLiteral("youtube:a")}, QStringLiteral("Lecture A"));
    emit page.playlistPackExportRequested(QStringLiteral("phys"), QStringLiteral("Physics"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("save panel: Lecture A, 0 bytes"),
                                QStringLiteral("save panel: Physics, 0 bytes")}));
}

} // namespace
} // namespace quillora::test
