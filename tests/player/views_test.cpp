/*
 * Loads the player's QML views into real windows and checks what they show: texts, visibility,
 * geometry, contrast and accessible names. The audio placeholder is driven by setting properties
 * on its root object, while the video view is bound to a view model, either the fixture's or one
 * built on the real playback backend. Items are found by object name, so renaming one in QML
 * breaks the lookups here. Loading and window changes are partly asynchronous, hence the waits,
 * all but the fixed pauses bounded by one shared ceiling.
 */
#include "player/qtlocalplayback.h"
#include "playerfixture.h"
#include "transcription/generatedmedia.h"
#include "support/eventually.h"
#include "support/textcontrast.h"
#include "support/waitceiling.h"
#include "ui/symbols.h"
#include "ui/thememanager.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace quillora {
namespace {

using test::PlayerTest;
using ViewTest = test::TempHomeTest;

const QUrl audioPlaceholderView(QStringLiteral("qrc:/qt/qml/Quillora/Player/qml/AudioPlaceholderView.qml"));
const QUrl videoPlayerView(QStringLiteral("qrc:/qt/qml/Quillora/Player/qml/VideoPlayerView.qml"));

// A window showing one of the player's views, built with its required properties.
std::unique_ptr<QQuickView> showView(const QUrl &file, const QVariantMap &properties, QSize size = {640, 400})
{
    // The order matters: setSource creates the root object, so the import path and the initial
    // properties must be in place before it. A required property missing at that moment makes the
    // load fail.
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setInitialProperties(properties);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(file);
    // ASSERT macros return without a value and cannot be used in a function that returns
    // something. A failed load is therefore recorded here and the view is still handed back, which
    // is why callers assert on rootObject() before going on.
    for (const QQmlError &error : view->errors())
        ADD_FAILURE() << error.toString().toStdString();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
    return view;
}

// A lookup that finds nothing fails the test but still returns null and lets the test run on. T is
// given only where the object need not be an item.
template <typename T = QQuickItem>
T *child(QQuickView &view, const char *name)
{
    T *found = view.rootObject() ? view.rootObject()->findChild<T *>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString savedScreenshot(QQuickView &view, const QString &name)
{
    QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
    // The directory macro has to be a string literal, because it is joined to "/" at compile time.
    // The picture is only written, not compared with a reference, and a later one of the same name
    // replaces it.
    const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    EXPECT_TRUE(view.grabWindow().save(path)) << path.toStdString();
    return path;
}

TEST_F(ViewTest, TheAudioPlaceholderShowsTimesAndProgressAtTheirEdges)
{
    auto view = showView(audioPlaceholderView, {{"url", QUrl()}, {"title", "Lecture"}, {"currentTime", 0.0},
                                                {"duration", 0.0}, {"isPlaying", false}, {"playbackFailure", ""}});
    ASSERT_TRUE(view->rootObject());
    struct Case {
        double current;
        double duration;
        const char *elapsed;
        const char *total;
        double progress;
    };
    // Seconds are cut, not rounded, so 65.9 reads 1:05, while progress keeps the fraction: 65.9 /
    // 3725 is about 0.0177. 3725 is 3600 + 2 * 60 + 5, hence 1:02:05. A zero duration must give
    // progress 0 instead of a division by zero, and NaN or negative times read 0:00.
    const Case cases[] = {
        {65.9, 3725, "1:05", "1:02:05", 65.9 / 3725},
        {12, 0, "0:12", "0:00", 0},
        {std::nan(""), -5, "0:00", "0:00", 0},
        {-3, std::nan(""), "0:00", "0:00", 0},
        {3725, 3725, "1:02:05", "1:02:05", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.duration);
        // One view serves all the rows. Both inputs are set for each row, so no value carries
        // over, and the bindings update within setProperty, so the texts can be read without a
        // wait.
        view->rootObject()->setProperty("currentTime", c.current);
        view->rootObject()->setProperty("duration", c.duration);
        EXPECT_EQ(child(*view, "elapsed")->property("text").toString(), QString::fromUtf8(c.elapsed));
        EXPECT_EQ(child(*view, "total")->property("text").toString(), QString::fromUtf8(c.total));
        EXPECT_DOUBLE_EQ(child(*view, "progress")->property("value").toDouble(), c.progress);
    }
}

TEST_F(ViewTest, TheAudioPlaceholderNamesArtistAndAlbumAndKeepsTheTitleToTwoLines)
{
    const QString file = home.path() + "/episode.m4a";
    test::generateMedia(file, {"-f", "lavfi", "-i", "sine=duration=1", "-metadata", "artist=Ada Lovelace",
                               "-metadata", "album=Notes on the Analytical Engine"});
    const QString longTitle = QStringLiteral("A title long enough to need three lines at this width, because it goes on "
                                             "and on about engines, looms and the numbers of Bernoulli in detail");
    auto view = showView(audioPlaceholderView, {{"url", QUrl::fromLocalFile(file)}, {"title", longTitle},
                                                {"currentTime", 65.9}, {"duration", 3725.0}, {"isPlaying", true},
                                                {"playbackFailure", ""}});
    ASSERT_TRUE(view->rootObject());

    QQuickItem *artist = child(*view, "artist");
    // The tags are read from the file after the view is up, so the artist has to be waited for.
    // The album is then read with no wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return artist->isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(artist->property("text").toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(child(*view, "album")->property("text").toString(), QStringLiteral("Notes on the Analytical Engine"));
    QQuickItem *title = child(*view, "title");
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    // Two lines alone would also fit a title that just fills them; being truncated shows that the
    // rest was really cut off.
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(child(*view, "hint")->property("text").toString(),
              QStringLiteral("Audio file · Click anywhere to play/pause · Ctrl+Enter to capture a note"));

    // The waveform moves only while playing.
    QQuickItem *waveform = child(*view, "waveform");
    EXPECT_TRUE(waveform->property("animating").toBool());
    savedScreenshot(*view, QStringLiteral("audio-placeholder"));
    view->rootObject()->setProperty("isPlaying", false);
    EXPECT_FALSE(waveform->property("animating").toBool());
}

TEST_F(ViewTest, TheAudioPlaceholderOfAnUntaggedFileShowsOnlyTheTitle)
{
    const QString file = home.path() + "/plain.wav";
    test::generateSilentWav(file, 1);
    auto view = showView(audioPlaceholderView, {{"url", QUrl::fromLocalFile(file)}, {"title", "plain.wav"},
                                                {"currentTime", 0.0}, {"duration", 1.0}, {"isPlaying", false},
                                                {"playbackFailure", ""}});
    ASSERT_TRUE(view->rootObject());
    // Nothing signals that tags are absent. The pause gives the file time to load, so that the
    // checks below do not pass merely because nothing has been read yet.
    QTest::qWait(300);
    EXPECT_FALSE(child(*view, "artist")->isVisible());
    EXPECT_FALSE(child(*view, "album")->isVisible());
}

TEST_F(PlayerTest, TheVideoViewShowsTheFramesOfTheOpenFile)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the video surface draws only on an X server";
    const QString clip = home.path() + "/counter.mp4";
    // The test source produces RGB frames, from which the encoder would otherwise pick a 4:4:4
    // format that many decoders cannot handle. Four seconds leave room to pause after the first
    // one.
    test::generateMedia(clip, {"-f", "lavfi", "-i", "testsrc=duration=4:size=320x240:rate=25", "-c:v", "libx264",
                               "-pix_fmt", "yuv420p"});
    // Uses the real playback backend, as decoded frames have to reach the surface. The model is
    // declared before the view and so destroyed after it, which keeps the view's bindings from
    // outliving what they point to.
    PlayerViewModel realModel(PlayerCollaborators{*db, *transcription, std::make_unique<QtLocalPlayback>(),
                                                  std::make_unique<SystemClock>(), nullptr,
                                                  [](const Video &, const std::vector<Note> &) {},
                                                  [](QString) { return QtFuture::makeReadyFuture(4.0); }});

    // The first frame of a fresh GL context stalls the GUI thread, which would stop
    // a playing pipeline: the window is up and drawn before playback starts.
    auto view = showView(videoPlayerView, {{"player", QVariant::fromValue<QObject *>(&realModel)}}, {480, 360});
    ASSERT_TRUE(view->rootObject());
    QTest::qWait(300);

    realModel.openLocalFile(QUrl::fromLocalFile(clip));
    // A position past one second shows that playback advances. Pausing then holds the picture
    // still while it is grabbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return realModel.currentTime() > 1.0; }, test::waitCeiling()));
    realModel.togglePlayPause();

    // The test pattern is colourful; a blank surface would be one flat black.
    const auto shownColours = [&] {
        // Looks at one pixel in 64, which for a 480 by 360 grab is 60 * 45 = 2700 samples, plenty
        // to tell the pattern from a flat surface.
        const QImage shot = view->grabWindow();
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8)
                colours.insert(shot.pixel(x, y));
        return colours.size();
    };
    EXPECT_EVENTUALLY_TRUE(shownColours() > 20) << shownColours();
    savedScreenshot(*view, QStringLiteral("video-player"));
    EXPECT_TRUE(child(*view, "fullScreenToggle")->isVisible());
    realModel.closeVideo();
}

// What a screen reader says of an item.
QString accessibleName(QQuickItem &item)
{
    // Qt keeps and owns the interface, so it must not be deleted here. Without one the name is
    // empty, which fails a comparison with the expected text.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Every text of `area` that reads below its required contrast, under each theme.
QStringList unreadableTexts(QQuickView &view, QQuickItem &area)
{
    QStringList unreadable;
    for (ThemeManager::AppTheme theme : ThemeManager::allThemes) {
        ThemeManager::shared().setCurrentTheme(theme);
        // Lets work queued by the theme change run before the window is grabbed, so that the shot
        // belongs to this theme.
        QCoreApplication::processEvents();
        const QImage shot = test::flattened(view.grabWindow(), Qt::black);
        const std::vector<test::TextContrast> texts = test::textContrasts(area, shot, Symbols::fontFamily());
        // An area without any text would otherwise return an empty list and count as readable.
        if (texts.empty())
            unreadable.append(ThemeManager::rawValue(theme) + QStringLiteral(": no text on show"));
        for (const test::TextContrast &text : texts) {
            // A ratio equal to the requirement passes. With 4.5 required, a ratio of 3.214 is
            // listed as "3.21:1" after the theme and the text.
            if (text.ratio < text.required)
                unreadable.append(QStringLiteral("%1 %2: %3:1").arg(ThemeManager::rawValue(theme), text.what)
                                      .arg(text.ratio, 0, 'f', 2));
        }
    }
    // The theme is shared by the whole process, so it is put back to Standard for the screenshots
    // and tests that follow. The theme set before the call is not remembered.
    ThemeManager::shared().setCurrentTheme(ThemeManager::AppTheme::Standard);
    return unreadable;
}

TEST_F(PlayerTest, AFileThatCannotPlayIsNamedWithItsCauseAcrossThePicture)
{
    auto view = showView(videoPlayerView, {{"player", QVariant::fromValue<QObject *>(model.get())}}, {640, 360});
    ASSERT_TRUE(view->rootObject());
    QQuickItem *banner = child(*view, "playbackFailureBanner");
    ASSERT_NE(banner, nullptr);
    model->openLocalFile(QUrl::fromLocalFile(makeFile("lecture.mkv")));
    player->report();
    // Checked before the failure is raised, so that the banner seen later can only come from
    // fail().
    EXPECT_FALSE(banner->isVisible());

    player->fail(QStringLiteral("Your GStreamer installation is missing a plug-in."));

    const QString shown =
        QStringLiteral("Quillora can't play “lecture.mkv”: Your GStreamer installation is missing a plug-in.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, test::waitCeiling()));
    QQuickItem *text = child(*view, "playbackFailureText");
    ASSERT_NE(text, nullptr);
    // The test passes in only the cause; the file name and the sentence around it have to be added
    // by the code under test.
    EXPECT_EQ(text->property("text").toString(), shown);
    EXPECT_EQ(accessibleName(*text), shown);
    // Across the top of the picture.
    EXPECT_EQ(banner->mapToScene({0, 0}), QPointF(0, 0));
    EXPECT_EQ(banner->width(), view->rootObject()->width());
    const QStringList unreadable = unreadableTexts(*view, *banner);
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(u'\n').toStdString();
    savedScreenshot(*view, QStringLiteral("video-player-playback-failure"));

    // Asking to play again clears the failure. There is no wait, so the banner must be gone by the
    // time the call returns.
    model->togglePlayPause();
    EXPECT_FALSE(banner->isVisible()) << "playing again";
}

TEST_F(ViewTest, TheAudioPlaceholderNamesAFailureAcrossItsTop)
{
    // Here the view is handed the finished sentence as a property and has to show it unchanged;
    // the title plays no part in it.
    const QString shown = QStringLiteral("Quillora can't play “episode.m4a”: Internal data stream error.");
    auto view = showView(audioPlaceholderView, {{"url", QUrl()}, {"title", "episode"}, {"currentTime", 0.0},
                                                {"duration", 0.0}, {"isPlaying", false}, {"playbackFailure", shown}});
    ASSERT_TRUE(view->rootObject());
    QQuickItem *banner = child(*view, "playbackFailureBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(accessibleName(*child(*view, "playbackFailureText")), shown);
    const QStringList unreadable = unreadableTexts(*view, *banner);
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(u'\n').toStdString();
    savedScreenshot(*view, QStringLiteral("audio-placeholder-playback-failure"));

    // An empty string means no failure, and the banner must hide as soon as the property is set.
    view->rootObject()->setProperty("playbackFailure", QString());
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(PlayerTest, TheFullScreenToggleShowsThePictureAloneUntilEscape)
{
    auto view = showView(videoPlayerView, {{"player", QVariant::fromValue<QObject *>(model.get())}}, {480, 360});
    ASSERT_TRUE(view->rootObject());
    QObject *pageOutput = child<QObject>(*view, "videoOutput");
    // The view hands its output to the player while loading, before any file is opened.
    EXPECT_EQ(player->videoOutput, pageOutput);

    QQuickItem *toggle = child(*view, "fullScreenToggle");
    // The click needs window coordinates, so the centre of the button is mapped from the item to
    // the scene, which fills the window.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, toggle->mapToScene(toggle->boundingRect().center()).toPoint());
    auto *window = view->rootObject()->findChild<QQuickWindow *>(QStringLiteral("fullScreenWindow"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isExposed(); }, test::waitCeiling()));
    EXPECT_EQ(window->visibility(), QWindow::FullScreen);
    EXPECT_NE(player->videoOutput, pageOutput);
    // Needed beside the check above, since a player left with no output at all would also differ
    // from the page's output.
    EXPECT_NE(player->videoOutput, nullptr);

    // Keys go to the active window; without a window manager nothing activates it for us.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitCeiling()));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->rootObject()->property("fullScreen").toBool(); }, test::waitCeiling()));
    // Neither this nor the next check waits, so the output must be back on the page and the window
    // hidden once "fullScreen" is seen to be false.
    EXPECT_EQ(player->videoOutput, pageOutput);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace quillora
