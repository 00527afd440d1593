/*
 * Loads the live monitor window from its QML, works it with simulated clicks and keys, and
 * compares what it shows with the service and the page model behind it. The fixture owns the
 * engine, the service and the window: open() joins them, and TearDown takes the last two apart
 * again. The sheets are windows of their own, so a test waits until one is visible and active
 * before typing into it. The grid test and the last test play a real loopback stream; the others
 * make do with fake tabs. Changes that reach the screen through the event loop are polled for, not
 * read once.
 */
#include "live/gstreamerliveplayer.h"
#include "live/livepagemodel.h"
#include "livemonitorfixture.h"
#include "sentencerecognizer.h"
#include "support/eventually.h"
#include "support/livestreamfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"
#include "transcription/transcriptionservice.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillora {
namespace {

// A qrc address: the window comes from the resources built into the program, not from a file on
// disk.
const QUrl kWindow(QStringLiteral("qrc:/qt/qml/Quillora/Live/qml/LiveMonitorWindow.qml"));

// The live monitor's window over a monitor of fake tabs (see LiveMonitorTest), or
// of real players on the loopback stream.
class LiveMonitorViewTest : public test::LiveMonitorTest {
protected:
    // With no argument the fixture's own service of fake tabs is used. The service is stored
    // before the window is made, because the window receives only a plain pointer to it as its
    // initial "monitor" property and does not own it.
    void open(std::unique_ptr<LiveMonitorService> monitor = nullptr)
    {
        service = monitor ? std::move(monitor) : makeService();
        window = test::createFromUrl(*engine, kWindow, {{"monitor", QVariant::fromValue(service.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    // The window goes first, since it points into the service. Left to the members' own order, the
    // loopback stream, declared last, would be destroyed before the window and players that use
    // it.
    void TearDown() override
    {
        window.reset();
        service.reset();
    }
    // The root object of the QML is itself the window, so this is valid once open() has succeeded.
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    // The search starts at the root and also reaches the sheets and the page model, which is not a
    // visual item; hence the type parameter. A name that is not found is recorded as a failure
    // together with that name.
    template <typename T = QQuickItem>
    T *named(const QString &name)
    {
        T *found = test::findInScene<T>(window.get(), name);
        EXPECT_TRUE(found) << qPrintable(name);
        return found;
    }
    QString textOf(const QString &name) { return named(name)->property("text").toString(); }
    LivePageModel &page() { return *named<LivePageModel>(QStringLiteral("livePageModel")); }
    QQuickWindow &sheet(const char *name) { return *named<QQuickWindow>(QString::fromUtf8(name)); }
    // An item in a sheet belongs to the sheet's window, so the click is sent to the item's own
    // window and not to the main one. The point is the item's middle in that window: an item of
    // 100 by 40 at (10, 20) is pressed at (60, 40).
    void click(QQuickItem *target)
    {
        QQuickWindow *in = target->window();
        QTest::mouseClick(in, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // An active sheet's field takes focus a moment after the window does; keys sent
    // before that are lost.
    void type(QQuickWindow &in, const QString &text)
    {
        // The class is tested by name because QQuickTextInput is not part of Qt's public headers.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return in.activeFocusItem() && in.activeFocusItem()->inherits("QQuickTextInput"); }, test::waitCeiling()));
        // Keys are sent as Latin-1 characters, so the text must stay within that set; another
        // character would turn into 0.
        for (const QChar c : text)
            QTest::keyClick(&in, c.toLatin1());
    }
    // Direct streams on the loopback, each with its own real player.
    void givenLoopbackStreams(int count)
    {
        // Set before the streams are added. The service already exists by then, so the factory has
        // to be consulted for each new tab and not when the service is built.
        makeRealPlayer = [] { return std::make_unique<GStreamerLivePlayer>(); };
        stream = test::LiveStreamFixture::live();
        ASSERT_TRUE(stream);
        for (int i = 0; i < count; ++i)
            service->addStream(stream->playlistUrl(), QStringLiteral("Loopback %1").arg(i + 1), {});
        // One player with a picture is not enough: the wait ends when all of them have a frame.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto &tabs = service->activeSessions();
                return std::all_of(tabs.begin(), tabs.end(), [](LiveTab *tab) { return tab->player()->hasFrame(); });
            },
            test::waitCeiling()));
        // A frame in the player is not yet a frame on screen, so the window gets a little longer
        // to draw.
        QTest::qWait(500);
    }
    // Keeps the event loop running for a fixed time so that the window can finish drawing; it is
    // called just before a screenshot, and no check depends on its length.
    static void settle(int ms = 200) { QTest::qWait(ms); }

    // Declared before the window so that it is destroyed after it; objects made from QML need
    // their engine while they live.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<LiveMonitorService> service;
    std::unique_ptr<QObject> window;
    std::unique_ptr<test::LiveStreamFixture> stream;
};

TEST_F(LiveMonitorViewTest, AFreshPageInvitesAStreamAndHasNothingToOpen)
{
    // Written before the window opens, so that the toggle has a stored value to start from.
    QSettings().setValue(QStringLiteral("autoCaptureOnAlert"), true);
    open();
    EXPECT_EQ(quickWindow().title(), QStringLiteral("Live Monitor"));
    // The minimum size gives way to a small screen, each side by itself: with 1280 by 700
    // available it becomes 1100 by 700.
    EXPECT_EQ(quickWindow().minimumSize(), QSize(1100, 720).boundedTo(quickWindow().screen()->availableSize()));
    EXPECT_TRUE(named(QStringLiteral("emptyState"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("streamGrid"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("streamCounter")), QStringLiteral("0/5 streams"));
    EXPECT_FALSE(named(QStringLiteral("quotesButton"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("quotesButton")), QStringLiteral("Quotes (0)"));
    EXPECT_FALSE(named(QStringLiteral("capturesButton"))->isEnabled());
    EXPECT_TRUE(named(QStringLiteral("newCoverageButton"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("endCoverageButton"))->isVisible());
    EXPECT_TRUE(named(QStringLiteral("autoQuoteToggle"))->property("checked").toBool()) << "the stored setting";
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("live-monitor-empty"));

    // The toggle writes the setting back.
    click(named(QStringLiteral("autoQuoteToggle")));
    // The toggle began as on, so a single click must turn it off both in the running service and
    // in the stored settings.
    EXPECT_FALSE(service->autoCaptureOnAlert());
    EXPECT_FALSE(QSettings().value(QStringLiteral("autoCaptureOnAlert")).toBool());
}

TEST_F(LiveMonitorViewTest, TheAddStreamSheetStartsAStreamAndCancelKeepsWhatWasTyped)
{
    open();
    click(named(QStringLiteral("addStreamButton")));
    QQuickWindow &add = sheet("addStreamSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add.isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(add.width(), 400);
    // No address has been typed yet; the same button is enabled once there is one.
    EXPECT_FALSE(named(QStringLiteral("startMonitoringButton"))->isEnabled());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add, test::waitCeiling()));
    type(add, QStringLiteral("https://cdn.example/live.m3u8"));
    EXPECT_TRUE(named(QStringLiteral("startMonitoringButton"))->isEnabled());
    settle();
    test::saveScreenshot(add, QStringLiteral("live-add-stream-sheet"));

    // Escape closes it and keeps the address.
    QTest::keyClick(&add, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !add.isVisible(); }, test::waitCeiling()));
    EXPECT_FALSE(page().showAddStream());
    EXPECT_EQ(page().newStreamURL(), QStringLiteral("https://cdn.example/live.m3u8"));

    // Reopened, Return starts it.
    click(named(QStringLiteral("addStreamButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return add.isVisible(); }, test::waitCeiling()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add, test::waitCeiling()));
    EXPECT_EQ(textOf(QStringLiteral("streamUrlField")), QStringLiteral("https://cdn.example/live.m3u8"));
    // The sheet kept its address, so Return alone is enough to start the stream, without a click
    // on the button.
    QTest::keyClick(&add, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !add.isVisible(); }, test::waitCeiling()));
    ASSERT_EQ(service->activeSessions().size(), 1u);
    // No title was typed, so the stream gets the default one.
    EXPECT_EQ(service->activeSessions().front()->title(), QStringLiteral("Live Stream"));
    EXPECT_TRUE(named(QStringLiteral("streamGrid"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("streamCounter")), QStringLiteral("1/5 streams"));
}

TEST_F(LiveMonitorViewTest, AGridOfThreeStreamsAndFocusModeWithItsStrip)
{
    open();
    givenLoopbackStreams(3);
    EXPECT_TRUE(named(QStringLiteral("streamGrid"))->isVisible());
    const QString second = service->activeSessions()[1]->sessionId();
    auto *secondTile = named(QStringLiteral("gridTile_") + second);
    ASSERT_TRUE(secondTile);
    // Three streams must not be squeezed below this width to fit in one row.
    EXPECT_GE(secondTile->width(), 420);
    test::saveScreenshot(quickWindow(), QStringLiteral("live-monitor-grid"));

    // The tile's focus button puts its stream in focus over a strip of the other two.
    click(test::findInScene<QQuickItem>(secondTile, QStringLiteral("focusButton")));
    EXPECT_EVENTUALLY_TRUE(named(QStringLiteral("focusMode"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("streamGrid"))->isVisible());
    EXPECT_EQ(named(QStringLiteral("focusedTile"))->property("tab").value<LiveTab *>()->sessionId(), second);
    EXPECT_TRUE(named(QStringLiteral("thumbnailStrip"))->isVisible());
    // Index 1 is in focus, which leaves indexes 0 and 2 for the strip.
    EXPECT_TRUE(named(QStringLiteral("thumbnail_") + service->activeSessions()[0]->sessionId()));
    EXPECT_TRUE(named(QStringLiteral("thumbnail_") + service->activeSessions()[2]->sessionId()));
    test::saveScreenshot(quickWindow(), QStringLiteral("live-monitor-focus"));

    // A thumbnail's picture switches focus; the focused tile's stop returns to the grid.
    const QString third = service->activeSessions()[2]->sessionId();
    click(test::findInScene<QQuickItem>(named(QStringLiteral("thumbnail_") + third), QStringLiteral("pictureButton")));
    EXPECT_EVENTUALLY_EQ(page().focusedTabId(), third);
    // Stopping here does two things: focus mode ends and the stream goes, so three streams become
    // two.
    click(test::findInScene<QQuickItem>(named(QStringLiteral("focusedTile")), QStringLiteral("stopButton")));
    EXPECT_EVENTUALLY_TRUE(named(QStringLiteral("streamGrid"))->isVisible());
    EXPECT_EVENTUALLY_EQ(service->activeSessions().size(), 2u);
}

TEST_F(LiveMonitorViewTest, ACoverageShowsInTheHeaderUntilItEnds)
{
    open();
    // Running before the coverage starts, so it joins it, and ending the coverage has to stop it.
    service->addStream(QStringLiteral("https://cdn.example/a.m3u8"), QStringLiteral("Press room"), {});
    click(named(QStringLiteral("newCoverageButton")));
    QQuickWindow &coverage = sheet("newCoverageSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return coverage.isVisible(); }, test::waitCeiling()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&coverage, test::waitCeiling()));
    EXPECT_EQ(coverage.width(), 420);
    // The two leading spaces are typed on purpose: the name is expected without them.
    type(coverage, QStringLiteral("  Fed Decision"));
    settle();
    test::saveScreenshot(coverage, QStringLiteral("live-new-coverage-sheet"));
    QTest::keyClick(&coverage, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coverage.isVisible(); }, test::waitCeiling()));

    EXPECT_EQ(service->currentCoverageName(), QStringLiteral("Fed Decision"));
    EXPECT_TRUE(named(QStringLiteral("coveringRow"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("coveringText")), QStringLiteral("Covering: Fed Decision"));
    EXPECT_FALSE(named(QStringLiteral("newCoverageButton"))->isVisible());
    EXPECT_TRUE(named(QStringLiteral("generateBriefButton"))->isVisible());
    EXPECT_TRUE(named(QStringLiteral("generateBriefButton"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("generateBriefButton")), QStringLiteral("Generate Brief"));
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("live-monitor-coverage"));

    click(named(QStringLiteral("endCoverageButton")));
    // Ending the coverage stops its only stream, so the button for a new coverage and the empty
    // state must both come back.
    EXPECT_EVENTUALLY_TRUE(named(QStringLiteral("newCoverageButton"))->isVisible());
    EXPECT_EVENTUALLY_TRUE(named(QStringLiteral("emptyState"))->isVisible()) << "its stream was not stopped";
}

TEST_F(LiveMonitorViewTest, CtrlShiftQQuotesTheTargetStreamAndDoesNothingWithoutOne)
{
    open();
    // With no stream there is no target, so neither shortcut may leave a quote or a capture
    // behind.
    QTest::keyClick(&quickWindow(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&quickWindow(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(service->sessionQuotes().empty());
    EXPECT_TRUE(service->sessionCaptures().empty());

    LiveTab *first = addStream(*service);
    LiveTab *second = addStream(*service);
    // The two streams get different words, so the text of the quote tells which one was taken.
    givenWindowAt(*first, 5, QStringLiteral("first stream"));
    givenWindowAt(*second, 5, QStringLiteral("second stream"));
    // Nothing is in focus, so the pinned stream is the target. Without the pin the first stream
    // would be quoted.
    service->pinAudio(second->sessionId());
    QTest::keyClick(&quickWindow(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    // The quote is in the service as soon as the key press returns, whereas the button's label may
    // follow later and is polled for.
    ASSERT_EQ(service->sessionQuotes().size(), 1u);
    EXPECT_EQ(service->sessionQuotes().front().text, QStringLiteral("second stream"));
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("quotesButton")), QStringLiteral("Quotes (1)"));
    EXPECT_TRUE(named(QStringLiteral("quotesButton"))->isEnabled());

    // The header's button opens the quotes, and "Done" closes them.
    click(named(QStringLiteral("quotesButton")));
    QQuickWindow &quotes = sheet("quotesSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return quotes.isVisible(); }, test::waitCeiling()));
    EXPECT_TRUE(test::findInScene<QQuickItem>(&quotes, QStringLiteral("quoteRow_") + service->sessionQuotes().front().id));
    click(test::findInScene<QQuickItem>(&quotes, QStringLiteral("doneButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quotes.isVisible(); }, test::waitCeiling()));
    EXPECT_FALSE(page().showQuotes());
}

// Runs the whole path at once: the form adds the stream, its audio becomes transcript lines, a
// keyword in a line raises an alert, and the tile's buttons make a quote and a capture. The order
// matters, since the quote needs a line to quote and the capture needs a picture.
TEST_F(LiveMonitorViewTest, AStreamAddedOnThePageIsWatchedTranscribedAlertedQuotedAndCaptured)
{
    // GIVEN the loopback stream, the real player and ffmpeg, the wall clock, and a
    // speech model the transcription service loads that hears "budget" in every window
    stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);
    auto factory = std::make_shared<test::SentenceRecognizerFactory>();
    TranscriptionService transcription(*db, factory);
    // Seconds with a fraction, so 1500 milliseconds read as 1.5. Real players and real audio move
    // on by themselves, while the fixture's clock moves only when a test moves it.
    const auto wallClock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    makeRealPlayer = [] { return std::make_unique<GStreamerLivePlayer>(); };
    ffmpegCandidates = {QStringLiteral("/usr/bin/ffmpeg")};
    open(std::make_unique<LiveMonitorService>(LiveMonitorCollaborators{
        [&] {
            // Starts from the fixture's collaborators and replaces just the recognizer and the
            // clock; the player and ffmpeg follow from the two settings made above.
            LiveTabCollaborators collaborators = tabCollaborators();
            collaborators.recognizer = std::make_shared<ServiceLiveRecognizer>(transcription);
            collaborators.clock = wallClock;
            return collaborators;
        },
        db.get(), wallClock, scheduler.scheduler()}));

    // WHEN the stream is added through the sheet with that keyword
    click(named(QStringLiteral("addStreamButton")));
    QQuickWindow &add = sheet("addStreamSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add.isVisible(); }, test::waitCeiling()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add, test::waitCeiling()));
    type(add, stream->playlistUrl());
    // The address field had the focus until now; the click moves it, so the next text lands in the
    // keywords.
    click(named(QStringLiteral("alertKeywordsField")));
    type(add, QStringLiteral("budget"));
    QTest::keyClick(&add, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !add.isVisible(); }, test::waitCeiling()));
    ASSERT_EQ(service->activeSessions().size(), 1u);
    LiveTab *tab = service->activeSessions().front();
    auto *tile = named(QStringLiteral("gridTile_") + tab->sessionId());
    ASSERT_TRUE(tile);
    // Finds the item again on every call, so that a polling loop reads the current text and not an
    // old copy.
    const auto tileText = [&](const char *name) {
        return test::findInScene<QQuickItem>(tile, QString::fromUtf8(name))->property("text").toString();
    };

    // THEN its picture, and "Listening..." until the first line
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->player()->hasFrame(); }, test::waitCeiling())) << "no picture";
    // The first line may arrive before this check runs. Either a line in the transcript or the
    // waiting text is accepted, so a fast recognizer does not fail the test.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !tab->recentTranscript().empty() || tileText("latestLineText") == QStringLiteral("Listening..."); },
        test::waitCeiling()))
        << "the tile read " << tileText("latestLineText").toStdString() << " before its first line";

    // THEN the line the model heard, and the alert's badge
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->alerts().empty(); }, test::waitCeiling())) << "no alert";
    EXPECT_EVENTUALLY_EQ(tileText("latestLineText"), QStringLiteral("The budget vote is on"));
    EXPECT_EVENTUALLY_TRUE(test::findInScene<QQuickItem>(tile, QStringLiteral("alertBadge"))->isVisible());
    test::saveScreenshot(quickWindow(), QStringLiteral("live-monitor-watching"));

    // WHEN the quote and frame buttons are pressed
    click(test::findInScene<QQuickItem>(tile, QStringLiteral("quoteButton")));
    click(test::findInScene<QQuickItem>(tile, QStringLiteral("frameButton")));

    // THEN the header counts them, and the store holds every row
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(QStringLiteral("capturesButton")) == "Captures (1)"; }, test::waitCeiling()));
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("quotesButton")), QStringLiteral("Quotes (1)"));
    EXPECT_EQ(db->fetchLiveQuotes(tab->sessionId())->size(), 1u);
    EXPECT_EQ(db->fetchLiveCaptures(tab->sessionId())->size(), 1u);
    // Quotes and captures come from one click each, so their number is exact. Alerts and
    // transcript lines keep arriving while the stream plays, so only a lower bound holds for them.
    EXPECT_GE(db->fetchLiveAlerts(tab->sessionId())->size(), 1u);
    EXPECT_GE(db->fetchTranscriptSegments(tab->sessionId())->size(), 1u);
    EXPECT_EQ(sessionRow(tab->sessionId())->alertKeywords, QStringList{QStringLiteral("budget")});
}

} // namespace
} // namespace quillora
