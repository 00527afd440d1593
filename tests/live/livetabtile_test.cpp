/*
 * Renders live tabs as tiles and thumbnails in a real window and checks what the items show. A
 * test builds its tabs, on the loopback stream with the real player or on the fixture's fakes, and
 * show() wraps them in a QML window with one numbered view per tab. Items are then looked up by
 * object name inside a view, and changes made on the tab are awaited until the scene reflects
 * them. Only one window is held at a time, so a test that shows a second kind of view drops the
 * first.
 */
#include "live/gstreamerliveplayer.h"
#include "livetabfixture.h"
#include "support/eventually.h"
#include "support/livestreamfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quillora {
namespace {

using test::kWatchPage;

// Tiles and thumbnails in a window of their own, over live tabs on fakes or on the
// loopback stream.
class LiveTabTileTest : public test::LiveTabTest {
protected:
    // A window holding one view per tab: `view` is "LiveTabTile" or "LiveTabThumbnail".
    void show(const char *view, const std::vector<LiveTab *> &tabs, QString properties = {}, int width = 460)
    {
        QVariantList values;
        for (LiveTab *tab : tabs)
            values.append(QVariant::fromValue(static_cast<QObject *>(tab)));
        // %1 is the width, %2 the view type and %3 extra property lines for the delegate. The
        // object name "view" plus the index is what item() looks for, and the window's height is
        // bound to the row's, so it grows with its views.
        const QByteArray qml = QStringLiteral(R"(
            import QtQuick
            import Quillora.Ui
            import Quillora.Live
            Window {
                id: window
                required property var tabs
                width: %1
                height: column.implicitHeight + 20
                color: ThemeManager.backgroundColor
                Row {
                    id: column
                    x: 10
                    y: 10
                    spacing: 16
                    Repeater {
                        model: window.tabs
                        delegate: %2 {
                            required property var modelData
                            required property int index
                            objectName: "view" + index
                            tab: modelData
                            %3
                        }
                    }
                }
            }
        )")
                                   .arg(width)
                                   .arg(QString::fromUtf8(view), properties)
                                   .toUtf8();
        window = test::createFromText(*engine, qml, {{"tabs", values}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    // Valid only after show() has created a window and until that window is reset.
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    // The view is found first and the name inside it, because the same names can occur in several
    // views of one window.
    QQuickItem *item(const QString &name, int view = 0)
    {
        auto *root = test::findInScene<QQuickItem>(quickWindow().contentItem(), QStringLiteral("view%1").arg(view));
        auto *found = test::findInScene<QQuickItem>(root, name);
        EXPECT_TRUE(found) << qPrintable(name);
        return found;
    }
    QString textOf(const QString &name, int view = 0) { return item(name, view)->property("text").toString(); }
    // Lets the last change reach a frame before a screenshot.
    static void settle(int ms = 150) { QTest::qWait(ms); }
    void click(QQuickItem *target)
    {
        // The centre of the item is mapped to the scene, whose coordinates are the window's, as
        // mouseClick expects.
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // A tab on the real player over the loopback stream, resolved through the fake yt-dlp.
    std::unique_ptr<LiveTab> loopbackTab(QStringList keywords = {}, bool holdResolve = false)
    {
        makeRealPlayer = [] { return std::make_unique<GStreamerLivePlayer>(); };
        // The loopback stream is started on first use and reused by later tabs of the same test.
        if (!stream)
            stream = test::LiveStreamFixture::live();
        EXPECT_TRUE(stream);
        resolver->holding = holdResolve;
        // The address is captured by value because the lambda outlives this call. The format is
        // ignored, so picture and sound resolve to the same playlist.
        resolver->answerFor = [url = stream->playlistUrl()](const QString &) { return std::optional<QString>(url); };
        return makeTab(storedSession(kWatchPage, std::move(keywords)));
    }
    static bool waitForPicture(LiveTab &tab)
    {
        return QTest::qWaitFor([&] { return tab.player()->hasFrame(); }, test::waitCeiling());
    }
    // Waits until the window shows something other than black at `point` of `item`.
    bool waitForColourAt(QQuickItem *item, QPointF point)
    {
        const QPoint inWindow = item->mapToScene(point).toPoint();
        return QTest::qWaitFor([&] { return quickWindow().grabWindow().pixelColor(inWindow) != QColor(Qt::black); },
                               test::waitCeiling());
    }

    // Members are destroyed from last to first, so the window goes before the engine that its QML
    // objects belong to.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<test::LiveStreamFixture> stream;
    std::unique_ptr<QObject> window;
};

TEST_F(LiveTabTileTest, ATileResolvesThenPlaysItsPictureAndShowsKeywordsAlertsAndItsTranscript)
{
    // GIVEN a loopback stream whose address is still being resolved
    auto tab = loopbackTab({QStringLiteral("budget"), QStringLiteral("vote")}, true);
    // The resolver is holding, so start() returns suspended and the tile can be looked at in its
    // resolving state.
    QCoro::Task<> starting = tab->start();
    show("LiveTabTile", {tab.get()});
    EXPECT_TRUE(item(QStringLiteral("resolvingOverlay"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("failedOverlay"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("frameButton"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("latestLineRow"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("videoArea"))->height(), 220);
    settle(400);
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-resolving"));

    // WHEN it plays: the picture, no overlay, and "Listening..."
    resolver->release();
    ASSERT_TRUE(waitForPicture(*tab));
    EXPECT_EVENTUALLY_FALSE(item(QStringLiteral("resolvingOverlay"))->isVisible());
    EXPECT_EVENTUALLY_TRUE(item(QStringLiteral("frameButton"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("quoteButton"))->isEnabled());
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("latestLineText")), QStringLiteral("Listening..."));
    EXPECT_EQ(textOf(QStringLiteral("keywordsText")), QStringLiteral("budget, vote"));
    EXPECT_FALSE(item(QStringLiteral("alertBadge"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("latestAlertRow"))->isVisible());
    EXPECT_TRUE(waitForColourAt(item(QStringLiteral("videoArea")), QPointF(200, 110))) << "the tile shows no picture";
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-playing"));

    // WHEN lines arrive and one holds both keywords
    givenWindowAt(*tab, 10, QStringLiteral("Good evening from the capitol."));
    givenWindowAt(*tab, 15, QStringLiteral("The budget vote is expected within the hour."));
    // The scan is run by hand, so the alerts need not wait for the tab's own running scan.
    tab->scanForAlerts();
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("latestLineText")), QStringLiteral("The budget vote is expected within the hour."));
    EXPECT_EVENTUALLY_TRUE(item(QStringLiteral("alertBadge"))->isVisible());
    // One line that holds both keywords raises two alerts, one per keyword. The latest is "vote",
    // the later in the keyword list, and the window given at 15 is shown as 0:10, five seconds
    // earlier.
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("alertCount")), QStringLiteral("2"));
    EXPECT_EVENTUALLY_EQ(textOf(QStringLiteral("latestAlertText")), QStringLiteral("[0:10] \"vote\""));
    EXPECT_EVENTUALLY_TRUE(item(QStringLiteral("quoteButton"))->isEnabled());
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-alert"));

    // WHEN the transcript button is pressed, the panel opens under the tile
    click(item(QStringLiteral("transcriptButton")));
    EXPECT_EVENTUALLY_TRUE(item(QStringLiteral("transcriptPanel"))->isVisible());
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-transcript"));
    tab->stop();
}

TEST_F(LiveTabTileTest, AFailedStreamShowsItsMessageOnTheTileAndADimmedThumbnail)
{
    // GIVEN one stream that could not be resolved and one playing
    resolver->answerFor = [](const QString &) { return std::optional<QString>(); };
    auto failed = makeTab(storedSession(kWatchPage));
    ASSERT_TRUE(started(*failed));
    show("LiveTabTile", {failed.get()});
    EXPECT_TRUE(item(QStringLiteral("failedOverlay"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("failureMessage")), failed->loadState().message);
    EXPECT_FALSE(item(QStringLiteral("frameButton"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("latestLineRow"))->isVisible()) << "a failed stream is listening";
    settle(400);
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-failed"));
    window.reset();

    // This replaces the resolver's answer, but the failed tab has finished its start and keeps its
    // failed state for the second window.
    auto playing = loopbackTab();
    ASSERT_TRUE(started(*playing));
    // The order of the tabs sets the view numbers: 0 is playing, 1 has failed. Two pictures of
    // 180, the gap of 16 and the left margin of 10 take 386 of the 420 pixels.
    show("LiveTabThumbnail", {playing.get(), failed.get()}, {}, 420);
    ASSERT_TRUE(waitForPicture(*playing));
    EXPECT_EVENTUALLY_FALSE(item(QStringLiteral("dimmedOverlay"), 0)->isVisible());
    EXPECT_TRUE(item(QStringLiteral("dimmedOverlay"), 1)->isVisible()) << "a failed thumbnail is not dimmed";
    EXPECT_EQ(item(QStringLiteral("pictureButton"), 0)->width(), 180);
    EXPECT_EQ(item(QStringLiteral("pictureButton"), 0)->height(), 100);
    test::saveScreenshot(quickWindow(), QStringLiteral("live-thumbnails"));
    playing->stop();
}

TEST_F(LiveTabTileTest, AFocusedTileIsTallAndSaysHowToReturn)
{
    auto tab = loopbackTab();
    ASSERT_TRUE(started(*tab));
    // The extra properties go into the delegate as they stand. The tile's 900 and the left margin
    // of 10 fit the window's 920.
    show("LiveTabTile", {tab.get()}, QStringLiteral("isFocused: true; isPinned: true; width: 900"), 920);
    ASSERT_TRUE(waitForPicture(*tab));
    EXPECT_EVENTUALLY_EQ(item(QStringLiteral("videoArea"))->height(), 520);
    EXPECT_EQ(item(QStringLiteral("focusButton"))->property("tooltip").toString(), QStringLiteral("Return to grid"));
    EXPECT_EQ(item(QStringLiteral("pinButton"))->property("symbol").toString(), QStringLiteral("speaker.wave.2.fill"));
    test::saveScreenshot(quickWindow(), QStringLiteral("live-tile-focused"));
    tab->stop();
}

TEST_F(LiveTabTileTest, ThePanelOpensAtTheEndAndFollowsANewSegmentButNotOneThatReplacedTheOldest)
{
    auto tab = makeTab(storedSession(QStringLiteral("https://cdn.example/live.m3u8")));
    ASSERT_TRUE(started(*tab));
    // The windows come at 5, 10 and so on to 100, before the tile exists, so the panel has to find
    // its place at the end when it opens and not by following each line.
    for (int i = 1; i <= 20; ++i)
        givenWindowAt(*tab, 5.0 * i, QStringLiteral("Line %1 of the stream's transcript").arg(i));
    show("LiveTabTile", {tab.get()});
    click(item(QStringLiteral("transcriptButton")));

    // Opened: the newest segment sits at the bottom edge, with no animation.
    ASSERT_EVENTUALLY_TRUE(item(QStringLiteral("transcriptPanel"))->isVisible());
    auto *flick = item(QStringLiteral("transcriptFlick"));
    // The largest scroll offset: 900 of content in a panel 300 high would give 600. It is computed
    // on each call because the content grows as rows are added.
    const auto end = [&] { return flick->property("contentHeight").toReal() - flick->height(); };
    const auto contentY = [&] { return flick->property("contentY").toReal(); };
    const auto rowShown = [&](const TranscriptSegment &segment) {
        return test::findInScene<QQuickItem>(flick, QStringLiteral("segmentRow_") + segment.id) != nullptr;
    };
    ASSERT_EVENTUALLY_TRUE(rowShown(tab->recentTranscript().back()));
    // With nothing to scroll, the offset checks below would prove nothing.
    ASSERT_GT(end(), 0) << "20 segments fit the panel";
    EXPECT_NEAR(contentY(), end(), 0.5);
    auto *newest = item(QStringLiteral("segmentRow_") + tab->recentTranscript().back().id);
    const qreal newestBottom = newest->mapToItem(flick, QPointF(0, newest->height())).y();
    EXPECT_NEAR(newestBottom, flick->height() - 8, 1.0);

    // Below the cap a new segment is followed down.
    givenWindowAt(*tab, 105, QStringLiteral("Line 21"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(contentY() - end()) < 0.5; }, test::waitCeiling()));

    // At the cap one that replaces the oldest leaves the panel where it is.
    for (int i = 22; i <= 60; ++i)
        givenWindowAt(*tab, 5.0 * i, QStringLiteral("Line %1").arg(i));
    // Segments 22 to 60 fill the list to its cap of 60. The wait covers the scroll too, since a
    // follow still under way would move the offset that is set next.
    ASSERT_EVENTUALLY_TRUE(rowShown(tab->recentTranscript().back()) && std::abs(contentY() - end()) < 0.5);
    // From halfway up, a follow to the end would be plain to see. The offset is read back so that
    // the comparison uses the value the item really took.
    flick->setProperty("contentY", end() / 2);
    const qreal before = contentY();
    givenWindowAt(*tab, 305, QStringLiteral("Line 61"));
    // The new row has to be there before the offset is compared; otherwise the check could pass
    // because the panel had not yet reacted. The count stays 60, as the 61st segment pushed out
    // the first.
    ASSERT_EVENTUALLY_TRUE(rowShown(tab->recentTranscript().back())) << "the panel did not take the new segment";
    EXPECT_EQ(tab->recentTranscript().size(), 60u);
    EXPECT_EQ(contentY(), before);
}

TEST_F(LiveTabTileTest, ATitleHoldingMarkupShowsAsTyped)
{
    const QString title = QStringLiteral("<b>Breaking</b> <img src=\"file:///etc/hostname\"> news");
    LiveSession session = storedSession(QStringLiteral("https://cdn.example/live.m3u8"));
    session.title = title;
    auto tab = makeTab(session);
    ASSERT_TRUE(started(*tab));
    show("LiveTabTile", {tab.get()});
    auto *tileTitle = item(QStringLiteral("tileTitle"));
    EXPECT_EQ(tileTitle->property("text").toString(), title);
    // The text property returns the raw string in any format, so it is the plain-text format that
    // makes the tags show as typed and keeps the image from being loaded.
    EXPECT_EQ(tileTitle->property("textFormat").toInt(), int(Qt::PlainText));
    window.reset();
    show("LiveTabThumbnail", {tab.get()});
    auto *thumbnailTitle = item(QStringLiteral("thumbnailTitle"));
    EXPECT_EQ(thumbnailTitle->property("text").toString(), title);
    EXPECT_EQ(thumbnailTitle->property("textFormat").toInt(), int(Qt::PlainText));
}

} // namespace
} // namespace quillora
