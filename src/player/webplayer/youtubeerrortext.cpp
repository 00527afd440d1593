/*
 * Maps player error codes to the sentences shown to the user and builds the link to the video's
 * watch page.
 */
#include "player/webplayer/youtubeerrortext.h"

#include "player/webplayer/webplayerpage.h"

namespace quillora {

QString youtubeErrorMessage(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("Invalid video link.");
    case 100:
        return QStringLiteral("This video is private or has been removed.");
    case 101:
    case 150:
        return QStringLiteral("The video owner has disabled embedded playback.");
    case 152:
        return QStringLiteral("This video can't play inside other apps.");
    // Takes every code without a case of its own, including the -1 that stands for a missing or
    // unusable code.
    default:
        return QStringLiteral("This video can't play in Quillora.");
    }
}

QUrl YouTubeErrorText::watchPage(const QString &videoId) const
{
    return watchPageAddress(videoId, webPlayerAddresses().watchPage);
}

} // namespace quillora
