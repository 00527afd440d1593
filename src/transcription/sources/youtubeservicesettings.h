#pragma once

#include <QUrl>

namespace quillora {

// Where the video service is reached. Both are user settings so that a test (or a
// mirror) can point them elsewhere; absent settings give the public addresses.

// The main site that serves watch pages and caption tracks: setting
// "youtubeServiceAddress", default "https://www.youtube.com".
QUrl youtubeServiceAddress();
// The Data API host: setting "youtubeDataAPIAddress", default "https://www.googleapis.com".
QUrl youtubeDataAPIAddress();

} // namespace quillora
