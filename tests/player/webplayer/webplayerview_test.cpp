#include "player/webplayer/browseropener.h"
#include "player/webplayer/webplayercoordinator.h"
#include "player/playerfixture.h"
#include "support/eventually.h"
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

namespace quillora {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// A stand-in for the service's IFrame API: a player with a 212.5 s video that reports
// each command it gets to the test server, and plays at once when asked. Video ids
// starting "fails" make it report error 150 once ready.
QByteArray stubAPI(const QString &server)
{
    return QStringLiteral(R"js(
var SERVER = '%1';
function report(what) { fetch(SERVER + '/stub/' + what, { mode: 'no-cors' }).catch(function () {}); }
window.YT = { Player: function (elementId, options) {
    var self = this, state = -1, time = 0, started = Date.now();
    var frame = document.createElement('iframe');
    frame.src = options.host + '/embed/' + encodeURIComponent(options.videoId);
    frame.style.width = '100%'; frame.style.height = '100%'; frame.style.border = '0';
    document.getElementById(elementId).appendChild(frame);
    function changeTo(next) { state = next; options.events.onStateChange({ target: self, data: next }); }
    this.getDuration = function () { return 212.5; };
    this.getCurrentTime = function () { return state === 1 ? time + (Date.now() - started) / 1000 : time; };
    this.playVideo = function () { report('playVideo'); started = Date.now(); changeTo(1); };
    this.pauseVideo = function () { report('pauseVideo'); time = self.getCurrentTime(); changeTo(2); };
    this.seekTo = function (seconds, ahead) { report('seekTo?seconds=' + seconds + '&ahead=' + ahead); time = seconds; started = Date.now(); };
    this.setVolume = function (percent) { report('setVolume?percent=' + percent); };
    this.setPlaybackRate = function (rate) { report('setPlaybackRate?rate=' + rate); };
    report('created?videoId=' + encodeURIComponent(options.videoId) + '&origin=' + encodeURIComponent(options.playerVars.origin));
    setTimeout(function () {
        options.events.onReady({ target: self });
        if (options.videoId.indexOf('fails') === 0)
            options.events.onError({ target: self, data: 150 });
    }, 50);
} };
onYouTubeIframeAPIReady();
)js")
        .arg(server)
        .toUtf8();
}

// The player's own frame: another origin, which tries to feed the page false reports.
const QByteArray kPlayerFrame = R"html(<!DOCTYPE html><html><body style="background:#234">
<p style="color:white;font:24px sans-serif;margin:40px">stub player</p>
<script>
parent.postMessage({ type: 'durationReady', data: { duration: 9999 } }, '*');
setInterval(function () { parent.postMessage({ type: 'timeUpdate', data: { time: 9999 } }, '*'); }, 100);
</script></body></html>)html";

const QUrl playerArea(QStringLiteral("qrc:/qt/qml/Quillora/Player/webplayer/qml/YouTubePlayerArea.qml"));

// Records what the web player view reports, in order.
class ReportLog : public QObject {
    Q_OBJECT
public:
    struct Report {
        QString type;
        double value;
    };
    std::vector<Report> reports;

    int count(const QString &type) const
    {
        return int(std::count_if(reports.begin(), reports.end(), [&](const Report &r) { return r.type == type; }));
    }

public slots:
    void time(double seconds) { reports.push_back({QStringLiteral("timeUpdate"), seconds}); }
    void duration(double seconds) { reports.push_back({QStringLiteral("durationReady"), seconds}); }
    void state(int state) { reports.push_back({QStringLiteral("stateChange"), double(state)}); }
};

// A player model with a web player area shown for the video the test opens; the
// player API, the player's frame and every command land on the local server.
class WebPlayerViewTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        server.setReply(QStringLiteral("/iframe_api"), HttpResponse::ok(stubAPI(server.baseUrl()), "text/javascript"));
        server.setHandler([](const HttpRequest &request) {
            if (request.path.startsWith(QLatin1String("/embed/")))
                return HttpResponse::ok(kPlayerFrame, "text/html");
            return HttpResponse::ok("", "text/plain");
        });
        QSettings settings;
        settings.setValue(QStringLiteral("youtubeIFrameAPIAddress"), server.baseUrl() + QStringLiteral("/iframe_api"));
        settings.setValue(QStringLiteral("youtubePlayerHost"), server.baseUrl());
    }

    void TearDown() override
    {
        view.reset();
        drainEvents();
        QSettings().clear();
        PlayerTest::TearDown();
    }

    void show(const QString &videoId)
    {
        model->openYouTubeVideo(videoId);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties({{"videoId", videoId},
                                    {"viewModel", QVariant::fromValue(model.get())},
                                    {"browserOpener", QVariant::fromValue(&opener)}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(640, 360);
        view->setSource(playerArea);
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        connectLog();
    }

    void connectLog()
    {
        QQuickItem *player = webPlayer();
        ASSERT_NE(player, nullptr);
        QObject::connect(player, SIGNAL(timeUpdate(double)), &log, SLOT(time(double)));
        QObject::connect(player, SIGNAL(durationReady(double)), &log, SLOT(duration(double)));
        QObject::connect(player, SIGNAL(stateChange(int)), &log, SLOT(state(int)));
    }

    QQuickItem *webPlayer()
    {
        auto *loader = view->rootObject()->findChild<QObject *>(QStringLiteral("webPlayer"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    WebPlayerCoordinator *coordinator()
    {
        QQuickItem *player = webPlayer();
        return player ? player->findChild<WebPlayerCoordinator *>(QStringLiteral("coordinator")) : nullptr;
    }

    QQuickItem *errorScreen() { return view->rootObject()->findChild<QQuickItem *>(QStringLiteral("errorScreen")); }

    bool serverSaw(const QString &path, int within = test::waitCeiling())
    {
        return QTest::qWaitFor([&] { return !server.requestsTo(path).isEmpty(); }, within);
    }

    QString savedScreenshot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(view->grabWindow().save(path)) << path.toStdString();
        return path;
    }

    LocalHttpServer server;
    QList<QUrl> opened;
    BrowserOpener opener{[this](const QUrl &url) { opened << url; }};
    std::unique_ptr<QQuickView> view;
    ReportLog log;
};

TEST_F(WebPlayerViewTest, ThePageReportsInOrderAndTakesTheModelsCommands)
{
    // GIVEN the model muted before the web player exists
    model->toggleMute();
    show(QStringLiteral("dQw4w9WgXcQ"));

    // THEN the player is made for the id with the page's own origin, and plays muted
    ASSERT_TRUE(serverSaw(QStringLiteral("/stub/created")));
    const QUrlQuery created = server.requestsTo(QStringLiteral("/stub/created")).front().queryItems();
    EXPECT_EQ(created.queryItemValue(QStringLiteral("videoId")), QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_EQ(created.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded), QStringLiteral("http://localhost"));
    ASSERT_TRUE(serverSaw(QStringLiteral("/stub/setVolume")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/stub/setVolume")).back().queryItems().queryItemValue("percent"),
              QStringLiteral("0"));

    // AND the reports come as durationReady, stateChange, then time updates about 250 ms apart
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral("timeUpdate")) >= 8; }, test::waitCeiling()));
    ASSERT_GE(log.reports.size(), 3u);
    EXPECT_EQ(log.reports[0].type, QStringLiteral("durationReady"));
    EXPECT_DOUBLE_EQ(log.reports[0].value, 212.5);
    EXPECT_EQ(log.reports[1].type, QStringLiteral("stateChange"));
    // The beat is read on the page's own clock, the player's time in each report: arrival
    // times carry the GUI thread's delays. A busy machine runs some of the page's beats
    // late or skips them, so the typical gap is checked: half or twice the interval would
    // fall outside.
    std::vector<double> gapsMs;
    std::optional<double> previous;
    for (const auto &report : log.reports) {
        if (report.type != QStringLiteral("timeUpdate"))
            continue;
        if (previous)
            gapsMs.push_back((report.value - *previous) * 1000);
        previous = report.value;
    }
    ASSERT_GE(gapsMs.size(), 5u);
    gapsMs.erase(gapsMs.begin()); // the first beat may be the one before playback began
    std::nth_element(gapsMs.begin(), gapsMs.begin() + long(gapsMs.size() / 2), gapsMs.end());
    EXPECT_NEAR(gapsMs[gapsMs.size() / 2], 250, 120);
    EXPECT_DOUBLE_EQ(model->duration(), 212.5);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_DOUBLE_EQ(storedVideo(QStringLiteral("youtube:dQw4w9WgXcQ")).durationSeconds, 212.5);

    // AND nothing the player's frame posted got through
    for (const auto &report : log.reports)
        EXPECT_NE(report.value, 9999) << report.type.toStdString();

    // WHEN the model seeks and pauses THEN the stub player gets both
    model->seek(42);
    ASSERT_TRUE(serverSaw(QStringLiteral("/stub/seekTo")));
    const QUrlQuery seek = server.requestsTo(QStringLiteral("/stub/seekTo")).front().queryItems();
    EXPECT_EQ(seek.queryItemValue(QStringLiteral("seconds")), QStringLiteral("42"));
    EXPECT_EQ(seek.queryItemValue(QStringLiteral("ahead")), QStringLiteral("true"));
    model->togglePlayPause();
    ASSERT_TRUE(serverSaw(QStringLiteral("/stub/pauseVideo")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isPlaying(); }, test::waitCeiling()));

    // AND a snapshot of the page is a picture of the view
    std::optional<QImage> snapshot;
    coordinator()->captureSnapshot([&](QImage image) { snapshot = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshot.has_value(); }, test::waitCeiling()));
    EXPECT_FALSE(snapshot->isNull());
    EXPECT_GE(snapshot->width(), 600);
    savedScreenshot(QStringLiteral("web-player-stub"));
}

TEST_F(WebPlayerViewTest, TheMainFrameStaysOnThePageAndWindowsGoToTheBrowser)
{
    show(QStringLiteral("dQw4w9WgXcQ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral("durationReady")) == 1; }, test::waitCeiling()));

    coordinator()->runScript(QStringLiteral("location.href = '%1/elsewhere'").arg(server.baseUrl()));
    coordinator()->runScript(QStringLiteral("window.open('https://video.example/watch?v=1')"));
    coordinator()->runScript(QStringLiteral("window.open('http://video.example/plain')"));
    QTest::qWait(1000); // time for a navigation that should not happen to reach the server
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/elsewhere")).isEmpty());
    EXPECT_EVENTUALLY_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://video.example/watch?v=1"))});
    // The page still runs: its reports keep coming.
    const int before = log.count(QStringLiteral("timeUpdate"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral("timeUpdate")) > before; }, test::waitCeiling()));
}

TEST_F(WebPlayerViewTest, TheErrorScreenCoversThePlayerUntilAnotherVideoOpens)
{
    show(QStringLiteral("fails000150"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorScreen() && errorScreen()->isVisible(); }, test::waitCeiling()));
    auto *message = errorScreen()->findChild<QQuickItem *>(QStringLiteral("errorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("The video owner has disabled embedded playback."));
    auto *hint = errorScreen()->findChild<QQuickItem *>(QStringLiteral("notesHint"));
    EXPECT_EQ(hint->property("text").toString(),
              QStringLiteral("You can still take timestamped notes — paste timestamps from YouTube manually with "
                             "Ctrl+Enter."));
    QTest::qWait(200);
    savedScreenshot(QStringLiteral("web-player-error"));

    // The watch link opens the video's page in the browser.
    auto *watch = errorScreen()->findChild<QQuickItem *>(QStringLiteral("watchLink"));
    QMetaObject::invokeMethod(watch, "clicked");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/watch?v=fails000150"))});

    // Another video opens without the error screen, in a new player.
    QPointer<WebPlayerCoordinator> old = coordinator();
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
    view->rootObject()->setProperty("videoId", QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_FALSE(errorScreen()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, test::waitCeiling()));
    EXPECT_EQ(model->youtubeCoordinator(), coordinator());

    // Also after a local file in between, when the area was hidden meanwhile.
    view->rootObject()->setProperty("videoId", QStringLiteral("fails000150"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorScreen()->isVisible(); }, test::waitCeiling()));
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("talk.mp4"))));
    view->rootObject()->setVisible(false);
    model->openYouTubeVideo(QStringLiteral("fails000150"));
    view->rootObject()->setVisible(true);
    EXPECT_FALSE(errorScreen()->isVisible());
}

} // namespace
} // namespace quillora

#include "webplayerview_test.moc"
