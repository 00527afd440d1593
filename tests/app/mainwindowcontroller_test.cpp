/*
 * Checks the main window controller in two groups. The MainWindowRules tests call its static
 * functions with tables of inputs, so they need no window, player or database. The fixture tests
 * build a controller over a shared player model, event source and database, drive it the way the
 * interface would, and read the result back from the controller, the model or the fake player.
 * Work that the controller defers shows up only after drainEvents(), so those tests check both
 * before and after that call. The controller refers to objects owned by the fixture and has to be
 * destroyed before them.
 */
#include "app/mainwindowcontroller.h"

#include "ai/brief/extractionpipeline.h"
#include "app/appevents.h"
#include "app/mainwindowkeyhandler.h"
#include "player/playerfixture.h"
#include "settings/searchableindex.h"
#include "settings/systemsearchindexer.h"

#include <QCoroFuture>
#include <QDir>
#include <QPromise>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Answers the open panel as the test says and keeps what it was asked.
class FakeOpenFilePanel final : public OpenFilePanel {
public:
    // Records the request before answering, so a cancelled panel leaves a trace too. Titles
    // accumulate, which lets a test count how often the panel ran, while filters keeps only the
    // latest call. The answer stays in force until the test changes it, and leaving it empty plays
    // the part of Cancel.
    std::optional<QUrl> chooseFile(const QString &title, const QStringList &nameFilters) override
    {
        titles.append(title);
        filters = nameFilters;
        return answer;
    }

    std::optional<QUrl> answer;
    QStringList titles;
    QStringList filters;
};

// Leaves the file path unset; a test that needs a missing or real file has to replace the path and
// the id itself.
Video videoTitled(const QString &title)
{
    Video video;
    video.id = QStringLiteral("file:///media/") + title;
    video.title = title;
    return video;
}

// The text fills both the first and the fifth field, so segments with different texts differ in
// both. The braces are positional and depend on the declared field order of TranscriptSegment.
TranscriptSegment segment(double start, double end, const QString &text)
{
    return TranscriptSegment{text, QStringLiteral("v"), start, end, text, 0};
}

TEST(MainWindowRules, ThePlayerAreaFollowsTheSourceAndTheLowerCasedExtension)
{
    using Area = MainWindowController::PlayerArea;
    struct Case {
        const char *name;
        VideoSource source;
        Area area;
    };
    // The row with "/m.mp3/a.mp4" fails if the extension is searched for in the whole path instead
    // of taken from its end. A local file without any extension falls through to the video player,
    // not to Home.
    const Case cases[] = {
        {"nothing open", VideoSource(), Area::Home},
        {"a video-service video", VideoSource::youtube(QStringLiteral("dQw4w9WgXcQ")), Area::WebPlayer},
        {"upper-case audio", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m/Talk.M4A"))), Area::AudioPlaceholder},
        {"flac", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m/a.flac"))), Area::AudioPlaceholder},
        {"aif", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m/a.aif"))), Area::AudioPlaceholder},
        {"mkv", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m/a.mkv"))), Area::VideoPlayer},
        {"an audio word in the folder only", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m.mp3/a.mp4"))),
         Area::VideoPlayer},
        {"no extension", VideoSource::local(QUrl::fromLocalFile(QStringLiteral("/m/recording"))), Area::VideoPlayer},
    };
    for (const Case &c : cases) {
        // Every row fails at the same EXPECT line, so the trace is what tells which row it was.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindowController::playerAreaFor(c.source), c.area);
    }
}

TEST(MainWindowRules, TheCaptionIsTheFirstSegmentCoveringThePosition)
{
    // The second and third segments overlap from 3 to 4, and nothing covers 5 to 6. A segment
    // includes its start and excludes its end: 2 belongs to "second" and no longer to "first". At
    // 3.5 both [2,4) and [3,5) match and the earlier entry wins, whereas at 4.5 only [3,5) is
    // left.
    const std::vector<TranscriptSegment> segments{segment(0, 2, "first"), segment(2, 4, "second"),
                                                  segment(3, 5, "overlapping"), segment(6, 8, "last")};
    struct Case {
        double seconds;
        std::optional<QString> caption;
    };
    const Case cases[] = {
        {-1, std::nullopt},        {0, QStringLiteral("first")},
        {1.99, QStringLiteral("first")}, {2, QStringLiteral("second")}, // the next one at the boundary
        {3.5, QStringLiteral("second")}, // list order wins over a later overlap
        {4.5, QStringLiteral("overlapping")},
        {5.5, std::nullopt},       // in the gap
        {8, std::nullopt},         // at the end of the last
        {100, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MainWindowController::captionAt(segments, c.seconds), c.caption);
    }
    // An empty transcript is valid input and gives no caption.
    EXPECT_EQ(MainWindowController::captionAt({}, 1), std::nullopt);
}

TEST(MainWindowRules, TheDisplayTitleDropsOneKnownExtensionOfExactCase)
{
    struct Case {
        const char *title;
        const char *shown;
    };
    // One suffix is removed at most, so "a.mov.mp4" keeps its ".mov". All-lower and all-upper
    // spellings match, but the mixed "clip.Mp4" does not. The dot is part of the suffix: "mp4"
    // alone stays whole, while ".mkv" shrinks to an empty title.
    const Case cases[] = {
        {"lecture.mp4", "lecture"}, {"a.mov.mp4", "a.mov"}, {"clip.Mp4", "clip.Mp4"}, {"CLIP.MOV", "CLIP"},
        {"talk.webm", "talk"},      {"song.mp3", "song"},  {"episode.flac", "episode"}, {"mp4", "mp4"}, {".mkv", ""},
        {"YouTube: abc", "YouTube: abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(MainWindowController::displayTitle(videoTitled(QString::fromUtf8(c.title))), QString::fromUtf8(c.shown));
    }
    // Without a video the title falls back to the application's name.
    EXPECT_EQ(MainWindowController::displayTitle(std::nullopt), QStringLiteral("Quillora"));
}

TEST(MainWindowRules, TheMissingFileMessageNamesWhyTheFileCannotBeFound)
{
    EXPECT_EQ(MainWindowController::missingFileMessage(QStringLiteral("Lecture 3")),
              QStringLiteral("Lecture 3 is no longer where it was: it may have been moved or renamed, or it is on a "
                             "drive that is not mounted. Pick the file again — your notes, transcript, and brief stay "
                             "attached."));
}

TEST(MainWindowRules, TheOpenPanelOffersEveryMediaExtensionInBothCases)
{
    const QStringList filters = MainWindowController::mediaNameFilters();
    // All patterns sit in one filter entry, so the panel shows every media type at once. This has
    // to be an ASSERT because first() below needs a non-empty list.
    ASSERT_EQ(filters.size(), 1);
    // Each pattern must be followed by a space or the closing bracket. A bare search would also
    // accept a longer pattern that merely begins the same way, as "*.mpeg4" would for "*.mpeg".
    for (const char *pattern : {"*.mp4", "*.MOV", "*.mpg", "*.mpeg", "*.MPEG", "*.m4b", "*.aif", "*.webm"})
        EXPECT_TRUE(filters.first().contains(QLatin1String(pattern) + QLatin1Char(' '))
                    || filters.first().contains(QLatin1String(pattern) + QLatin1Char(')')))
            << pattern;
    EXPECT_FALSE(filters.first().contains(QLatin1String("*.txt")));
}

// A main window over a player model with fake players, a real store and a brief
// generator with no providers.
class MainWindowControllerTest : public test::PlayerTest {
protected:
    // The base class goes first because makeController() dereferences the model and the database
    // it sets up.
    void SetUp() override
    {
        PlayerTest::SetUp();
        makeController();
    }

    // The window's content being made, as when it comes on screen.
    void makeController()
    {
        // Destroys the old controller before its successor is built. Plain assignment would
        // construct the new one first, and for a moment two windows would be attached to the same
        // events and model.
        controller.reset();
        auto panel = std::make_unique<FakeOpenFilePanel>();
        // Taken before ownership moves into the controller below, so the test can still set
        // answers and read requests. The pointer is good only as long as that panel lives.
        openPanel = panel.get();
        controller = std::make_unique<MainWindowController>(MainWindowCollaborators{
            .events = events,
            .viewModel = *model,
            .makePipeline =
                [this] {
                    // The provider list is always empty, so no test here can reach an AI service;
                    // a brief has to come from what the database already holds.
                    return std::make_unique<ExtractionPipeline>(
                        [](ExtractionPipeline::Request) { return QList<AIProvider *>(); }, *db, searchIndexer, [] {});
                },
            .openPanel = std::move(panel),
            .database = db.get(),
        });
    }

    // Reverse of SetUp(): the controller holds references to the model and uses the database, so
    // it must go while the base class still has them.
    void TearDown() override
    {
        controller.reset();
        PlayerTest::TearDown();
    }

    QString openPath() const { return player->source.toLocalFile(); }

    AppEvents events;
    // Declared before searchIndexer, which is constructed from it; members are initialised in
    // declaration order.
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    // Not owned; see makeController().
    FakeOpenFilePanel *openPanel = nullptr;
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(MainWindowControllerTest, ANewWindowStartsWithItsInitialState)
{
    EXPECT_EQ(controller->rightPanelTab(), 0);
    EXPECT_EQ(controller->rightPanelWidth(), 350);
    EXPECT_EQ(controller->noteInputHeight(), 40);
    EXPECT_FALSE(controller->isTheaterMode());
    // Joined with "or", so a single overlay open at the start is enough to fail.
    EXPECT_FALSE(controller->showLibrary() || controller->showSearch() || controller->showSettings()
                 || controller->showSynthesis() || controller->showGraph() || controller->showLiveMonitor()
                 || controller->showYouTubeInput());
    EXPECT_EQ(controller->playerArea(), MainWindowController::PlayerArea::Home);
    EXPECT_EQ(controller->displayTitle(), QStringLiteral("Quillora"));
    EXPECT_EQ(controller->fullTitle(), QStringLiteral("Quillora"));
    EXPECT_FALSE(controller->showsCaption());
}

TEST_F(MainWindowControllerTest, TheHandleKeepsThePanelBetween250And600AndTheaterModeKeepsTheWidth)
{
    struct Step {
        double translation;
        double width;
    };
    // Dragging left (a negative translation) widens the panel.
    const Step steps[] = {{-20, 370}, {15, 355}, {-1000, 600}, {-5, 600}, {1000, 250}, {10, 250}, {-0.5, 250.5}};
    // The steps build on each other from the initial 350: 350 + 20 = 370, then 370 - 15 = 355.
    // Movement beyond a limit is dropped, not saved up. If the -1000 step were remembered as 1355,
    // the following -5 and 1000 would end at 360 and not at the expected 250.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.translation);
        controller->resizeSidePanel(step.translation);
        EXPECT_DOUBLE_EQ(controller->rightPanelWidth(), step.width);
    }
    // The setter applies the same limits as the handle, so a width cannot get past them by another
    // route.
    controller->setRightPanelWidth(100);
    EXPECT_EQ(controller->rightPanelWidth(), 250);

    // A width that is neither the default nor a limit, so a reset or a clamp during theater mode
    // would be noticed.
    controller->setRightPanelWidth(420);
    controller->toggleTheaterMode();
    EXPECT_TRUE(controller->isTheaterMode());
    controller->toggleTheaterMode();
    EXPECT_FALSE(controller->isTheaterMode());
    EXPECT_EQ(controller->rightPanelWidth(), 420) << "the panel comes back at its width";
}

TEST_F(MainWindowControllerTest, OpeningALocalFileChoosesTheViewTitleAndCaption)
{
    const QString path = makeFile(QStringLiteral("Talk.M4A"));
    model->openLocalFile(QUrl::fromLocalFile(path));
    // Segments are found by video id, which for a local file is its URL as a string, not its path.
    addSegment(QUrl::fromLocalFile(path).toString(), QStringLiteral("s1"), 2, QStringLiteral("Hello there"));
    // The segment was stored after the file was opened, so the transcript has to be loaded again
    // to contain it.
    model->loadTranscript();

    EXPECT_EQ(controller->playerArea(), MainWindowController::PlayerArea::AudioPlaceholder);
    EXPECT_EQ(controller->displayTitle(), QStringLiteral("Talk.M4A")) << "only the listed extensions are dropped";
    EXPECT_EQ(controller->audioTitle(), QStringLiteral("Talk.M4A"));

    model->setCurrentTime(2.5);
    // The caption text follows the position even with captions switched off; showsCaption() needs
    // both the switch and a segment at that position.
    EXPECT_EQ(controller->currentCaptionText(), QStringLiteral("Hello there"));
    EXPECT_FALSE(controller->showsCaption()) << "captions are off";
    model->setShowCaptions(true);
    EXPECT_TRUE(controller->showsCaption());
    model->setCurrentTime(3.0);
    EXPECT_FALSE(controller->showsCaption()) << "at the segment's end";
}

TEST_F(MainWindowControllerTest, ADropOpensOnlyTheFirstLocalMediaFileAndOnlyOnTheNextTurn)
{
    const QString folder = home.path() + QStringLiteral("/media/lectures");
    // The folder really exists, so that its row tests a folder and not a missing path.
    QDir().mkpath(folder);
    const QUrl movie = QUrl::fromLocalFile(makeFile(QStringLiteral("Clip.MOV")));
    const QUrl webm = QUrl::fromLocalFile(makeFile(QStringLiteral("talk.webm")));
    const QUrl flac = QUrl::fromLocalFile(makeFile(QStringLiteral("song.flac")));
    const QUrl text = QUrl::fromLocalFile(makeFile(QStringLiteral("notes.txt")));
    struct Case {
        const char *name;
        QList<QUrl> urls;
        bool accepted;
        std::optional<QUrl> opens;
    };
    // Being accepted and being opened are separate results. Any non-empty drop is accepted, even
    // one that opens nothing. Only the first URL is considered: a text file followed by a movie
    // opens nothing, because the search does not move on to the movie.
    const Case cases[] = {
        {"upper-case MOV", {movie}, true, movie},
        {"WebM", {webm}, true, webm},
        {"FLAC", {flac}, true, flac},
        {"a text file", {text}, true, std::nullopt},
        {"a folder", {QUrl::fromLocalFile(folder)}, true, std::nullopt},
        {"three files: the first only", {flac, movie, webm}, true, flac},
        {"a text file first", {text, movie}, true, std::nullopt},
        {"an address from a browser", {QUrl(QStringLiteral("https://example.com/lecture.mp4"))}, true, std::nullopt},
        {"nothing", {}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with nothing open, or the video from the row before could satisfy or
        // spoil the checks. The sources are cleared after closing, so that only what the drop
        // itself does is counted.
        model->closeVideo();
        player->sources.clear();
        EXPECT_EQ(controller->handleDrop(c.urls), c.accepted);
        EXPECT_TRUE(player->sources.empty()) << "nothing opens inside the drop";
        // Runs the deferred opening; up to here the drop has only been queued.
        drainEvents();
        if (c.opens) {
            EXPECT_EQ(player->source, *c.opens);
            EXPECT_TRUE(model->currentVideo());
        } else {
            EXPECT_FALSE(model->currentVideo());
        }
    }
}

TEST_F(MainWindowControllerTest, APendingFileOpensOnTheFirstAppearanceOnlyAndOneKeyHandlerServesEveryWindow)
{
    // With no controller alive, the file sent next can only wait in the events object as pending.
    controller.reset();
    const QUrl file = QUrl::fromLocalFile(makeFile(QStringLiteral("a.mp4")));
    events.openURLs({file});
    EXPECT_FALSE(model->currentVideo()) << "no window is on screen yet";

    makeController();
    controller->handleMainWindowAppear();
    EXPECT_EQ(player->source, file);
    EXPECT_TRUE(events.pendingOpenURL().isEmpty());
    // The handler is shared by the whole process and is reached through a static function, not
    // through a controller.
    MainWindowKeyHandler *handler = MainWindowKeyHandler::installed();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->window(), controller.get());

    model->closeVideo();
    // A second window over the same events and model, alive together with the first. It gets no
    // pipeline factory because this test never asks it for a brief.
    MainWindowController later(MainWindowCollaborators{
        .events = events,
        .viewModel = *model,
        .makePipeline = nullptr,
        .openPanel = std::make_unique<FakeOpenFilePanel>(),
        .database = db.get(),
    });
    // The video was closed just before, so if the pending file were still there this appearance
    // would open it again.
    later.handleMainWindowAppear();
    EXPECT_FALSE(model->currentVideo()) << "the pending file was consumed";
    EXPECT_EQ(MainWindowKeyHandler::installed(), handler) << "no second handler";
    EXPECT_EQ(handler->window(), controller.get()) << "it keeps acting on the first window";

    // The handler outlives the window it served. The second window takes it over only when it
    // appears again, not at the moment the first one goes.
    controller.reset();
    later.handleMainWindowAppear();
    EXPECT_EQ(handler->window(), &later) << "a window that comes after the first one went takes the handler over";
}

TEST_F(MainWindowControllerTest, AFileOpenedWhileTheWindowShowsIsNotReopenedByALaterAppearance)
{
    controller->handleMainWindowAppear();
    const QUrl file = QUrl::fromLocalFile(makeFile(QStringLiteral("b.mp4")));
    events.openURLs({file});
    EXPECT_EQ(player->source, file) << "opened at once";
    EXPECT_TRUE(events.pendingOpenURL().isEmpty());

    // Closed first, so a file left pending by mistake would show up as a video opened by the
    // second appearance.
    model->closeVideo();
    controller->handleMainWindowAppear();
    EXPECT_FALSE(model->currentVideo());
}

TEST_F(MainWindowControllerTest, GoingAwayPausesThePlayerAndReleasesItsItem)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.mp4"))));
    // Guards the check below: a player that never started would pass it without being paused.
    ASSERT_TRUE(player->playing);
    controller->handleMainWindowDisappear();
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(player->hasSource());
    EXPECT_TRUE(model->currentVideo()) << "the rest of the model stays";
}

TEST_F(MainWindowControllerTest, TheOpenPanelOpensWhatWasChosenAndNothingOnCancel)
{
    // No answer is set yet, so this first run is the cancelled one: the panel is asked but nothing
    // opens.
    controller->openVideoFilePanel();
    EXPECT_EQ(openPanel->titles, QStringList{QStringLiteral("Open Video")});
    EXPECT_EQ(openPanel->filters, MainWindowController::mediaNameFilters());
    EXPECT_FALSE(model->currentVideo());

    openPanel->answer = QUrl::fromLocalFile(makeFile(QStringLiteral("c.mkv")));
    controller->openVideoFilePanel();
    EXPECT_EQ(player->source, *openPanel->answer);
}

TEST_F(MainWindowControllerTest, PickFileRelinksTheMissingVideoOrSaysWhyNot)
{
    const QString gone = home.path() + QStringLiteral("/media/gone.mp4");
    Video video = videoTitled(QStringLiteral("Lecture 3"));
    // Replaces the id made by videoTitled() with the URL of the missing path, the form that ids of
    // local files have. No file is ever created at that path.
    video.id = QUrl::fromLocalFile(gone).toString();
    video.filePath = gone;
    ASSERT_TRUE(db->insertVideo(video).ok());
    // This file exists on disk, so the refusal below comes from its library entry and not from a
    // missing file.
    const QString taken = makeFile(QStringLiteral("taken.mp4"));
    ASSERT_TRUE(db->insertVideo(Video{QUrl::fromLocalFile(taken).toString(), taken, "Other talk", 0, 0, 1, 1, {}}).ok());
    model->openVideo(video);
    ASSERT_TRUE(controller->showsMissingFileAlert());
    EXPECT_TRUE(controller->missingFileMessage().startsWith(QStringLiteral("Lecture 3 is no longer where it was")));

    // A file that is another library video: the alert comes back saying so.
    openPanel->answer = QUrl::fromLocalFile(taken);
    // A refused pick must leave no half-made change: the alert returns with a new text, and the
    // path checked below is still the old one.
    controller->pickMissingFile();
    EXPECT_TRUE(controller->showsMissingFileAlert());
    EXPECT_EQ(controller->missingFileMessage(),
              QStringLiteral("taken.mp4 is already in your library as \u201cOther talk\u201d. Nothing was changed: pick "
                             "this video's own file, or open that video from the Library."));
    EXPECT_EQ(model->currentVideo()->filePath, gone);

    openPanel->answer = QUrl::fromLocalFile(makeFile(QStringLiteral("found.mp4")));
    controller->pickMissingFile();
    EXPECT_FALSE(controller->showsMissingFileAlert());
    // Counts both picks, the refused and the successful one, and is the baseline for showing that
    // Cancel adds no third.
    EXPECT_EQ(openPanel->titles.size(), 2);
    EXPECT_EQ(player->source, *openPanel->answer);
    // The id was built from the old path and is kept although the file now lies elsewhere, so
    // whatever is stored under that id stays attached.
    EXPECT_EQ(model->currentVideo()->id, video.id) << "the same video, not a new one";

    // The same id with another path that does not exist, so that there is a missing file to
    // dismiss.
    model->openVideo(Video{video.id, home.path() + "/media/gone again.mp4", "Lecture 3", 0, 0, 1, 1, {}});
    controller->dismissMissingFileAlert();
    EXPECT_FALSE(controller->showsMissingFileAlert());
    EXPECT_EQ(openPanel->titles.size(), 2) << "Cancel runs no panel";
}

TEST_F(MainWindowControllerTest, CloseVideoReturnsToTheNotesTabWithAnEmptyNoteInput)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.mp4"))));
    // The tab and the note text are both moved off their defaults, otherwise the checks after
    // closing would pass without any reset.
    controller->setRightPanelTab(3);
    controller->setNoteText(QStringLiteral("half a thought"));

    controller->closeVideoAction();
    EXPECT_FALSE(model->currentVideo());
    EXPECT_EQ(controller->playerArea(), MainWindowController::PlayerArea::Home);
    EXPECT_EQ(controller->rightPanelTab(), 0);
    EXPECT_EQ(controller->noteText(), QString());
    EXPECT_EQ(controller->displayTitle(), QStringLiteral("Quillora"));

    // No video is open this time, so the reset must not depend on there being one to close.
    controller->setRightPanelTab(2);
    controller->closeVideoAction();
    EXPECT_EQ(controller->rightPanelTab(), 0) << "also with nothing open";
}

TEST_F(MainWindowControllerTest, ABriefThatFinishesForThePreviousVideoIsNeverShownForThisOne)
{
    const QString first = makeFile(QStringLiteral("first.mp4"));
    const QString firstId = QUrl::fromLocalFile(first).toString();
    model->openLocalFile(QUrl::fromLocalFile(first));
    // Stored before the run, because with no providers the pipeline cannot produce a brief of its
    // own.
    addBriefAndChat(firstId);
    addSegment(firstId, QStringLiteral("s1"), 0, QStringLiteral("Words"));
    model->loadTranscript();
    // The video and its transcript are copied, as the model replaces its own when another file
    // opens and the late run must still be for the first one.
    const Video firstVideo = *model->currentVideo();
    const std::vector<TranscriptSegment> firstTranscript = model->transcript();
    const auto generate = [&] {
        return controller->extractionPipeline().generateBrief(firstVideo, firstTranscript, {});
    };

    auto run = generate();
    // Checked without draining events, so the brief has to be published before generateBrief()
    // returns to the caller.
    ASSERT_TRUE(controller->extractionPipeline().currentBrief());
    ASSERT_TRUE(controller->displayedBrief());
    EXPECT_EQ(controller->displayedBrief()->videoId, firstId);

    // WHEN another video opens and the run for the first one publishes again
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("second.mp4"))));
    EXPECT_FALSE(controller->extractionPipeline().currentBrief()) << "opening another video forgets it";
    EXPECT_EQ(controller->extractionPipeline().status(), QString());
    // Imitates a run that ends late: the pipeline now holds the first video's brief while the
    // second video is open.
    auto late = generate();
    ASSERT_TRUE(controller->extractionPipeline().currentBrief());

    // THEN the window shows the second video's own (absent) brief
    EXPECT_FALSE(controller->displayedBrief());

    // and going back shows the stored brief of the first
    model->openLocalFile(QUrl::fromLocalFile(first));
    ASSERT_TRUE(controller->displayedBrief());
    EXPECT_EQ(controller->displayedBrief()->videoId, firstId);
}


TEST_F(MainWindowControllerTest, TheVideoServiceDialogFollowsTheWindowsFlagAndClosesItWhenItsImportEnds)
{
    // Stands for the playlist import and finishes only when the test says so, which makes the
    // state in between observable.
    auto import = std::make_shared<QPromise<std::optional<Playlist>>>();
    import->start();
    QStringList importedIds;
    // Positional, in the declared order of the members: events, model, pipeline factory, open
    // panel. The factory returns null since no brief is made here.
    MainWindowCollaborators collaborators{events, *model, [] { return nullptr; }, std::make_unique<FakeOpenFilePanel>()};
    collaborators.database = db.get();
    collaborators.importPlaylist = [&](QString playlistId) -> QCoro::Task<std::optional<Playlist>> {
        // A QCoro task starts running at once and stops at its first wait, so the id is already
        // recorded when submitYouTubeInput() returns.
        importedIds << playlistId;
        const QFuture<std::optional<Playlist>> done = import->future();
        // Suspends until the promise finishes; the future is a local of the coroutine and so
        // survives the wait.
        co_await done;
        co_return done.result();
    };
    controller = std::make_unique<MainWindowController>(std::move(collaborators));
    // Taken only after the controller has been replaced, since the dialog model belongs to the
    // controller.
    YouTubeInputDialogModel &dialog = *controller->youTubeInputDialog();

    controller->setShowYouTubeInput(true);
    EXPECT_TRUE(dialog.showYouTubeInput());
    dialog.setYoutubeURLInput(QStringLiteral("https://www.youtube.com/playlist?list=PLcourse1234"));
    dialog.submitYouTubeInput();
    EXPECT_EQ(importedIds, QStringList{QStringLiteral("PLcourse1234")});
    EXPECT_TRUE(controller->isImportingPlaylist());
    EXPECT_TRUE(controller->showYouTubeInput()) << "open while the playlist imports";

    import->addResult(std::nullopt);
    import->finish();
    // Lets the suspended import resume and the controller react to its empty result.
    drainEvents();
    EXPECT_FALSE(controller->isImportingPlaylist());
    EXPECT_FALSE(controller->showYouTubeInput()) << "a failed import closes the dialog quietly";

    // A pasted video opens through the player model and closes the dialog.
    controller->setShowYouTubeInput(true);
    dialog.setYoutubeURLInput(QStringLiteral("https://youtu.be/dQw4w9WgXcQ"));
    dialog.submitYouTubeInput();
    EXPECT_EQ(model->videoSource().videoId(), QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_FALSE(controller->showYouTubeInput());
    EXPECT_EQ(controller->playerArea(), MainWindowController::PlayerArea::WebPlayer);
}

} // namespace
} // namespace quillora
