/*
 * Checks, without a web engine, the parts that put a YouTube player in a page and listen to it.
 * The page's script runs in a QJSEngine with stubbed browser objects, message bodies are built
 * from JSON text, and a recording item takes the scripts meant for the view. Tests whose outcome
 * may come through the event loop call processEvents() before they look at it. The last tests
 * cover the error texts and which links may open in the browser.
 */
#include "player/webplayer/browseropener.h"
#include "player/webplayer/webplayerbridge.h"
#include "player/webplayer/webplayercoordinator.h"
#include "player/webplayer/webplayermessage.h"
#include "player/webplayer/webplayerpage.h"
#include "player/webplayer/youtubeerrortext.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// QJsonDocument takes an array or object at the top level, so the text is wrapped in an array and
// its one element taken out. That lets a case be a bare string such as "durationReady".
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// ---- the page ----

// The inline script of the page, run in a JavaScript engine with the browser's parts
// the script touches stubbed; gives the video id the script hands the player.
QString idThePageHandsThePlayer(const QString &page)
{
    // Eight is the length of "<script>". The script is cut at the first "</script>" after it, as a
    // browser would, so an id that closed the element early would leave a broken script and show
    // up as an error.
    const qsizetype start = page.indexOf(QLatin1String("<script>")) + 8;
    const qsizetype end = page.indexOf(QLatin1String("</script>"), start);
    QJSEngine engine;
    engine.evaluate(QStringLiteral(
        "var handed; var document = { createElement: function () { return {}; },"
        "  getElementsByTagName: function () { return [{ parentNode: { insertBefore: function () {} } }]; } };"
        "var window = { location: { origin: 'http://localhost' }, postMessage: function () {} };"
        "var YT = { Player: function (element, options) { handed = options.videoId; } };"));
    // The stubs load no API script, so the ready callback is called by hand. The trailing handed
    // is the last expression, which makes it the value evaluate() returns.
    const QJSValue ran = engine.evaluate(page.mid(start, end - start) + QStringLiteral("\nonYouTubeIframeAPIReady(); handed"));
    return ran.isError() ? QStringLiteral("error: ") + ran.toString() : ran.toString();
}

TEST(WebPlayerPage, AnyVideoIdStaysInsideItsLiteral)
{
    const WebPlayerAddresses addresses{QUrl("https://api.test/iframe_api"), QUrl("https://player.test"),
                                       QUrl("https://watch.test/watch")};
    // Each id tries a different way out of the literal: quotes and a backslash, a closing tag,
    // line breaks, the separators U+2028 and U+2029 that older JavaScript also treats as line ends
    // inside strings, an HTML comment opener, and the %1 marks that QString::arg() would replace.
    const QString ids[] = {
        QStringLiteral("dQw4w9WgXcQ"),
        QStringLiteral("a'b\"c\\d"),
        QStringLiteral("x</script><script>alert(1)</script>"),
        QStringLiteral("line\nbreak\rand\ttab"),
        QStringView(u"sep\u2028arator\u2029s").toString(),
        QStringLiteral("<!-- & -->"),
        QStringLiteral("%1 %2 %3"),
    };
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QString page = webPlayerPage(id, addresses);
        // Only the page's own script element ends: the id cannot close it.
        EXPECT_EQ(page.count(QLatin1String("</script")), 1);
        EXPECT_EQ(idThePageHandsThePlayer(page), id);
    }
}

TEST(WebPlayerPage, TheLiteralEscapesWhatCouldEndAScript)
{
    EXPECT_EQ(scriptStringLiteral(QStringView(u"<'&>\u2028\u2029\"\\").toString()),
              QStringLiteral("\"\\u003c\\u0027\\u0026\\u003e\\u2028\\u2029\\\"\\\\\""));
}

TEST(WebPlayerPage, ThePageUsesTheConfiguredAddresses)
{
    // The player host is cut down to scheme, host and port, so /ignored/path must not show up
    // there, while the API address keeps its path.
    const QString page = webPlayerPage(QStringLiteral("id"), {QUrl("http://127.0.0.1:8080/iframe_api"),
                                                              QUrl("http://127.0.0.1:8080/ignored/path"), QUrl()});
    EXPECT_TRUE(page.contains(QLatin1String("tag.src = \"http://127.0.0.1:8080/iframe_api\";")));
    EXPECT_TRUE(page.contains(QLatin1String("host: \"http://127.0.0.1:8080\",")));
}

TEST(WebPlayerPage, TheWatchLinkCarriesTheIdAsItsQueryItem)
{
    const QUrl watch("https://www.youtube.com/watch");
    EXPECT_EQ(watchPageAddress(QStringLiteral("dQw4w9WgXcQ"), watch).toString(),
              QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    // An id no address could carry stays one query item on the fixed host.
    const QUrl odd = watchPageAddress(QStringLiteral("a&list=x#frag /?"), watch);
    EXPECT_EQ(odd.host(), QStringLiteral("www.youtube.com"));
    EXPECT_EQ(odd.fragment(), QString());
    // Items are split on & before decoding, so a raw & in the id would give two items here.
    EXPECT_EQ(QUrlQuery(odd).queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(QUrlQuery(odd).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), QStringLiteral("a&list=x#frag /?"));
}

// ---- the messages ----

TEST(WebPlayerMessage, OnlyTheExpectedShapesAreRead)
{
    struct Case {
        const char *body;
        std::optional<WebPlayerMessage> expected;
    };
    using State = YouTubePlayerState;
    // Times and durations must be numbers of zero or more, and state names must match in case. An
    // error is treated differently: with a missing, fractional, textual or too large code it is
    // still read, as -1, so the failure is not lost.
    const Case cases[] = {
        {R"({"type":"timeUpdate","data":{"time":12.5}})", WebPlayerTimeUpdate{12.5}},
        {R"({"type":"timeUpdate","data":{"time":0}})", WebPlayerTimeUpdate{0}},
        {R"({"type":"timeUpdate","data":{"time":-1}})", std::nullopt},
        {R"({"type":"timeUpdate","data":{"time":"12"}})", std::nullopt},
        {R"({"type":"timeUpdate","data":{"time":null}})", std::nullopt}, // NaN and Infinity arrive as null
        {R"({"type":"durationReady","data":{"duration":212.25}})", WebPlayerDurationReady{212.25}},
        {R"({"type":"durationReady","data":{"duration":-3}})", std::nullopt},
        {R"({"type":"durationReady","data":{}})", std::nullopt},
        {R"({"type":"stateChange","data":{"state":"cued"}})", WebPlayerStateChange{State::Cued}},
        {R"({"type":"stateChange","data":{"state":"playing"}})", WebPlayerStateChange{State::Playing}},
        {R"({"type":"stateChange","data":{"state":"unknown"}})", WebPlayerStateChange{State::Unknown}},
        {R"({"type":"stateChange","data":{"state":"Playing"}})", std::nullopt},
        {R"({"type":"stateChange","data":{"state":1}})", std::nullopt},
        {R"({"type":"error","data":{"code":150}})", WebPlayerError{150}},
        {R"({"type":"error","data":{}})", WebPlayerError{-1}},
        {R"({"type":"error","data":{"code":2.5}})", WebPlayerError{-1}},
        {R"({"type":"error","data":{"code":"100"}})", WebPlayerError{-1}},
        {R"({"type":"error","data":{"code":1e300}})", WebPlayerError{-1}},
        {R"("durationReady")", std::nullopt},
        {R"({"data":{"time":1}})", std::nullopt},
        {R"({"type":"timeUpdate","data":[1]})", std::nullopt},
        {R"({"type":"timeUpdate","data":"x"})", std::nullopt},
        {R"({"type":"seek","data":{}})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = readWebPlayerMessage(json(c.body));
        // A refusal on one side only must stop the test here, since the steps below dereference
        // both optionals.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (!read)
            continue;
        // std::get below throws when the alternatives differ, so the kinds are compared first.
        ASSERT_EQ(read->index(), c.expected->index());
        std::visit(
            [&](const auto &got) {
                using T = std::decay_t<decltype(got)>;
                const T &want = std::get<T>(*c.expected);
                // The last branch serves both time updates and durations, which each carry
                // seconds.
                if constexpr (std::is_same_v<T, WebPlayerStateChange>)
                    EXPECT_EQ(got.state, want.state);
                else if constexpr (std::is_same_v<T, WebPlayerError>)
                    EXPECT_EQ(got.code, want.code);
                else
                    EXPECT_DOUBLE_EQ(got.seconds, want.seconds);
            },
            *read);
    }
}

TEST(WebPlayerBridge, ReportsArriveLaterAndErrorsAreLoggedWithTheirCode)
{
    WebPlayerBridge bridge;
    QSignalSpy errors(&bridge, &WebPlayerBridge::error);
    QSignalSpy durations(&bridge, &WebPlayerBridge::durationReady);
    // Capture starts before the posts, so a line printed during post() or later is caught. It ends
    // before the first ASSERT, which on failure would return with stdout still captured.
    testing::internal::CaptureStdout();
    bridge.post(json(R"({"type":"error","data":{}})"));
    bridge.post(json(R"({"type":"durationReady","data":{"duration":"long"}})"));
    // Nothing runs inside the web engine's delivery.
    EXPECT_EQ(errors.count(), 0);
    QCoreApplication::processEvents();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), -1);
    EXPECT_EQ(durations.count(), 0);
    EXPECT_EQ(printed, "[YouTubePlayer] IFrame error -1 — see "
                       "https://developers.google.com/youtube/iframe_api_reference#onError\n");
}

// ---- the coordinator without a page ----

// Stands in for the WebEngineView: records the scripts it is asked to run.
class ScriptRecorder : public QQuickItem {
    Q_OBJECT
public:
    QStringList scripts;
    Q_INVOKABLE void runJavaScript(const QString &script) { scripts << script; }
};

TEST(WebPlayerCoordinator, TheVolumeIsAWholePercentTruncated)
{
    // 0.999 gives 99.9 and becomes 99, and 0.009 gives 0.9 and becomes 0; rounding would make them
    // 100 and 1.
    const std::pair<float, int> cases[] = {{0.5f, 50}, {0.999f, 99}, {1.0f, 100}, {0.0f, 0}, {0.014f, 1}, {0.009f, 0}};
    for (const auto &[volume, percent] : cases) {
        SCOPED_TRACE(volume);
        EXPECT_EQ(WebPlayerCoordinator::volumeScript(volume),
                  QStringLiteral("if(player && player.setVolume) player.setVolume(%1)").arg(percent));
    }
}

TEST(WebPlayerCoordinator, TheLastVolumeIsSentAgainWhenThePlayerIsReady)
{
    auto view = std::make_unique<ScriptRecorder>();
    WebPlayerCoordinator coordinator;
    coordinator.setWebView(view.get());
    coordinator.setVolume(0.25f);
    coordinator.playerBecameReady();
    // One script goes out at once and the same one again on readiness. The script does nothing
    // while the page has no player, so the first may have had no effect.
    EXPECT_EQ(view->scripts, QStringList(2, WebPlayerCoordinator::volumeScript(0.25f)));
}

TEST(WebPlayerCoordinator, AfterTheViewHasGoneNothingIsSentAndSnapshotsAreEmpty)
{
    auto view = std::make_unique<ScriptRecorder>();
    WebPlayerCoordinator coordinator;
    coordinator.setWebView(view.get());
    // The view is deleted while the coordinator lives on; the calls below must notice that and not
    // reach the dead item.
    view.reset();
    EXPECT_FALSE(coordinator.hasWebView());
    coordinator.setVolume(0.5f);
    coordinator.playerBecameReady();
    // The optional tells a callback that never ran from one that ran with a null image.
    std::optional<QImage> snapshot;
    coordinator.captureSnapshot([&](QImage image) { snapshot = image; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->isNull());
}

TEST(WebPlayerCoordinator, OnlyThePageLoadItAskedForIsAccepted)
{
    auto view = std::make_unique<ScriptRecorder>();
    WebPlayerCoordinator coordinator;
    coordinator.setWebView(view.get());
    const QUrl page("data:text/html;charset=UTF-8,%3Chtml%3E");
    // Before loadPage() even a data: address is refused. The call then allows one: the localhost
    // attempt is turned down without using up that allowance, the first data: address takes it,
    // and the same address is refused the second time.
    EXPECT_FALSE(coordinator.acceptsMainFrameNavigation(page));
    coordinator.loadPage(QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_FALSE(coordinator.acceptsMainFrameNavigation(QUrl("http://localhost/")));
    EXPECT_TRUE(coordinator.acceptsMainFrameNavigation(page));
    EXPECT_FALSE(coordinator.acceptsMainFrameNavigation(page));
}

// ---- the error screen's texts and links ----

TEST(YouTubeErrorText, EachCodeHasItsMessage)
{
    // 101 and 150 share one text. 5 and -1 get the general one, -1 being the code
    // readWebPlayerMessage() gives when a report has no usable one.
    const std::pair<int, const char *> cases[] = {
        {2, "Invalid video link."},
        {100, "This video is private or has been removed."},
        {101, "The video owner has disabled embedded playback."},
        {150, "The video owner has disabled embedded playback."},
        {152, "This video can't play inside other apps."},
        {5, "This video can't play in Quillora."},
        {-1, "This video can't play in Quillora."},
    };
    for (const auto &[code, message] : cases)
        EXPECT_EQ(youtubeErrorMessage(code), QString::fromUtf8(message)) << code;
}

TEST(BrowserOpener, OnlyHttpsAddressesLeaveForTheBrowser)
{
    QList<QUrl> opened;
    BrowserOpener opener([&](const QUrl &url) { opened << url; });
    const std::pair<const char *, bool> cases[] = {
        {"https://www.youtube.com/watch?v=x", true}, {"http://www.youtube.com/watch?v=x", false},
        {"file:///etc/passwd", false},               {"javascript:alert(1)", false},
        {"https:///nohost", false},                  {"", false},
    };
    for (const auto &[address, leaves] : cases) {
        SCOPED_TRACE(address);
        opened.clear();
        EXPECT_EQ(opener.open(QUrl(QString::fromUtf8(address))), leaves);
        EXPECT_EQ(opened.size(), leaves ? 1 : 0);
    }
}

} // namespace
} // namespace quillora

#include "webplayerpage_test.moc"
