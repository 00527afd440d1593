/*
 * Builds the player page, the bridge script that listens to it, and the address of a video's watch
 * page. The page posts its events to its own window, and the bridge picks them up there and passes
 * them to the playerEvent object of the web channel. Both sides depend on the origin of
 * webPlayerBaseUrl, under which the page must be loaded. Values are put into either script through
 * scriptStringLiteral, which supplies the quotes as well.
 */
#include "player/webplayer/webplayerpage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QUrlQuery>

namespace quillora {
namespace {

// Settings are read on each call, so a changed address counts from the next page built. An absent
// key takes the fallback through value(), and one that is set but malformed, without a host or of
// another scheme takes it through the usable check.
QUrl addressSetting(const QString &key, const QString &fallback, bool httpsOnly)
{
    const QUrl address(QSettings().value(key, fallback).toString(), QUrl::StrictMode);
    const bool usable = address.isValid() && !address.host().isEmpty()
        && (address.scheme() == QLatin1String("https") || (!httpsOnly && address.scheme() == QLatin1String("http")));
    return usable ? address : QUrl(fallback);
}

// The origin form of an address: scheme, host and port, no path.
QString originOf(const QUrl &address)
{
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

// The places %1 to %3 stand without quotes because the literals bring their own, and a % followed
// by a digit anywhere else would be taken as another place. The service's script calls
// onYouTubeIframeAPIReady, which creates the player; once ready, it reports the duration and sends
// the time every 250 ms. A state other than playing stops the timer and sends one last time, so
// the position at a pause is current. A state number outside the table, such as 4, is posted as
// unknown.
const char kPageTemplate[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
* { margin: 0; padding: 0; }
html, body { width: 100%; height: 100%; overflow: hidden; background: #000; }
#player { width: 100%; height: 100%; }
</style>
</head>
<body>
<div id="player"></div>
<script>
var tag = document.createElement('script');
tag.src = %1;
var firstScript = document.getElementsByTagName('script')[0];
firstScript.parentNode.insertBefore(tag, firstScript);

var player;
var timeUpdateInterval;

function onYouTubeIframeAPIReady() {
    player = new YT.Player('player', {
        host: %2,
        videoId: %3,
        playerVars: { 'playsinline': 1, 'controls': 1, 'rel': 0, 'enablejsapi': 1,
                      'origin': window.location.origin, 'autoplay': 1 },
        events: { 'onReady': onPlayerReady, 'onStateChange': onPlayerStateChange, 'onError': onPlayerError }
    });
}

function onPlayerReady(event) {
    postPlayerEvent('durationReady', { duration: player.getDuration() });
    startTimeUpdates();
    player.playVideo();
}

function onPlayerStateChange(event) {
    var names = { '-1': 'unstarted', '0': 'ended', '1': 'playing', '2': 'paused', '3': 'buffering', '5': 'cued' };
    var state = names[String(event.data)] || 'unknown';
    postPlayerEvent('stateChange', { state: state });
    if (state === 'playing') {
        startTimeUpdates();
    } else {
        stopTimeUpdates();
        sendTimeUpdate();
    }
}

function onPlayerError(event) {
    postPlayerEvent('error', { code: event.data });
}

function startTimeUpdates() {
    stopTimeUpdates();
    timeUpdateInterval = setInterval(sendTimeUpdate, 250);
}

function stopTimeUpdates() {
    if (timeUpdateInterval) {
        clearInterval(timeUpdateInterval);
        timeUpdateInterval = null;
    }
}

function sendTimeUpdate() {
    if (player && player.getCurrentTime)
        postPlayerEvent('timeUpdate', { time: player.getCurrentTime() });
}

// Reaches the "playerEvent" channel through the bridge script, which takes only
// messages this window posts to its own origin. (Named apart from the window's own
// postMessage, which a global function of that name would replace.)
function postPlayerEvent(type, data) {
    try {
        window.postMessage({ type: type, data: data }, window.location.origin);
    } catch (e) {}
}

function seekTo(seconds) { if (player && player.seekTo) player.seekTo(seconds, true); }
function playVideo() { if (player && player.playVideo) player.playVideo(); }
function pauseVideo() { if (player && player.pauseVideo) player.pauseVideo(); }
function setPlaybackRate(rate) { if (player && player.setPlaybackRate) player.setPlaybackRate(rate); }
</script>
</body>
</html>
)html";

// The channel connects asynchronously, so messages that come earlier wait in a list and are posted
// in their order of arrival once playerEvent is there. splice(0) empties that list as it hands the
// messages over. The script needs the QWebChannel constructor to be defined before it runs.
const char kBridgeTemplate[] = R"js(
(function () {
    var bridge = null;
    var waiting = [];
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.playerEvent;
        waiting.splice(0).forEach(function (message) { bridge.post(message); });
    });
    window.addEventListener('message', function (event) {
        // The player's own frame (another origin, another window) posts here too.
        if (event.source !== window || event.origin !== @ORIGIN@)
            return;
        if (bridge)
            bridge.post(event.data);
        else
            waiting.push(event.data);
    });
})();
)js";

} // namespace

WebPlayerAddresses webPlayerAddresses()
{
    // The last argument asks for https. The script and host addresses may be plain http, which
    // allows a local server, but BrowserOpener refuses an http watch page.
    return {
        addressSetting(QStringLiteral("youtubeIFrameAPIAddress"), QStringLiteral("https://www.youtube.com/iframe_api"),
                       false),
        addressSetting(QStringLiteral("youtubePlayerHost"), QStringLiteral("https://www.youtube-nocookie.com"), false),
        addressSetting(QStringLiteral("youtubeWatchAddress"), QStringLiteral("https://www.youtube.com/watch"), true),
    };
}

QUrl webPlayerBaseUrl()
{
    return QUrl(QStringLiteral("http://localhost"));
}

QString scriptStringLiteral(const QString &text)
{
    // A one-element array gives JSON's string escaping; the brackets come off after.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Only the brackets go: for the text abc, the JSON ["abc"] becomes "abc" with its quotes kept.
    const QString literal = QString::fromUtf8(json.mid(1, json.size() - 2));
    QString safe;
    safe.reserve(literal.size());
    for (const QChar c : literal) {
        switch (c.unicode()) {
        case u'<': safe += QLatin1String("\\u003c"); break;
        case u'>': safe += QLatin1String("\\u003e"); break;
        case u'&': safe += QLatin1String("\\u0026"); break;
        case u'\'': safe += QLatin1String("\\u0027"); break;
        case 0x2028: safe += QLatin1String("\\u2028"); break;
        case 0x2029: safe += QLatin1String("\\u2029"); break;
        default: safe += c;
        }
    }
    return safe;
}

QString webPlayerPage(const QString &videoId, const WebPlayerAddresses &addresses)
{
    // One pass, so nothing in one value is taken for the place of another.
    return QString::fromUtf8(kPageTemplate)
        .arg(scriptStringLiteral(addresses.iframeAPIScript.toString(QUrl::FullyEncoded)),
             scriptStringLiteral(originOf(addresses.playerHost)), scriptStringLiteral(videoId));
}

QString webPlayerBridgeScript()
{
    // Qt's own channel library goes first, since the bridge code below it calls QWebChannel as
    // soon as it runs.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelScript.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelScript.readAll());
    script += QString::fromUtf8(kBridgeTemplate)
                  .replace(QLatin1String("@ORIGIN@"), scriptStringLiteral(originOf(webPlayerBaseUrl())));
    return script;
}

QUrl watchPageAddress(const QString &videoId, const QUrl &watchPage)
{
    QUrl address = watchPage;
    QUrlQuery query;
    // QUrlQuery takes its items as already encoded, so an & in the id would otherwise start a new
    // item; a&b goes in as a%26b.
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(videoId)));
    // This replaces any query the configured watch address came with.
    address.setQuery(query);
    return address;
}

} // namespace quillora
