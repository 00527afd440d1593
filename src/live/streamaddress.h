#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillora {

// Whether a live stream's address has to go through yt-dlp first: false when it names
// a media file or playlist itself. The whole text is lower-cased and tried against
// ".m3u8", ".mp4", ".mov", ".m3u", ".webm", ".ts" and ".mpd" in turn; one that ends
// the text, or is followed at once by "?", makes it direct. A fragment mark does not.
bool needsResolution(const QString &address);

// The address as a URL the player can open: it parses strictly and has a scheme.
// None for anything else (a space, a missing scheme).
std::optional<QUrl> streamUrlFrom(const QString &address);

// What yt-dlp answered, taken only when it is an absolute http or https address. The
// remote site chooses the answer, so a "file:" address or any other text counts as
// no answer: a page can never make the player or ffmpeg open a local file.
std::optional<QString> acceptedResolvedAddress(const std::optional<QString> &answer);

} // namespace quillora
