#pragma once

#include <QString>
#include <QUrl>

namespace quillora {

// Where the embedded player comes from. All three are user settings so that a test
// (or a mirror) can point them elsewhere; absent or unusable settings give the
// service's public addresses.
struct WebPlayerAddresses {
    QUrl iframeAPIScript; // "youtubeIFrameAPIAddress", https://www.youtube.com/iframe_api
    QUrl playerHost;      // "youtubePlayerHost", https://www.youtube-nocookie.com (sets no cookies before playback)
    QUrl watchPage;       // "youtubeWatchAddress", https://www.youtube.com/watch; always https
};
WebPlayerAddresses webPlayerAddresses();

// The address the page is loaded under, and so the only origin allowed to post.
QUrl webPlayerBaseUrl();

// `text` as a JavaScript string literal that nothing inside can end: JSON escaping
// plus \u escapes for <, >, &, ' and the line and paragraph separators, so the
// literal also cannot close the surrounding script element.
QString scriptStringLiteral(const QString &text);

// The HTML page that embeds the service's player for `videoId` and reports to the
// "playerEvent" channel through window.postMessage.
QString webPlayerPage(const QString &videoId, const WebPlayerAddresses &addresses);

// The script injected into the page's main frame, in a world of its own: it opens the
// web channel and forwards only the messages the page itself posts.
QString webPlayerBridgeScript();

// The watch page of `videoId`, the id percent-encoded as the query item "v".
QUrl watchPageAddress(const QString &videoId, const QUrl &watchPage);

} // namespace quillora
