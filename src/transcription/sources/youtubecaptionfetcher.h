#pragma once

#include "base/result.h"
#include "store/transcriptsegment.h"
#include "transcription/sources/captionfetcherror.h"
#include "transcription/sources/subtitleparser.h"
#include "transcription/sources/youtubeservicesettings.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <vector>

class QNetworkAccessManager;

namespace quillora {

// Gives a video-service video a transcript from its person-written captions: the
// watch page, the player data it embeds, the chosen track in JSON3. Stateless; every
// fetch stands alone, stores nothing and retries nothing.
class YouTubeCaptionFetcher {
public:
    using FetchError = CaptionFetchError;

    // The transcript of the video `youtubeId` as segments of the library record
    // `recordId`, never empty on success.
    static QCoro::Task<Result<std::vector<TranscriptSegment>, CaptionFetchFailure>>
    fetchCaptions(QNetworkAccessManager &network, QString youtubeId, QString recordId,
                  QUrl serviceAddress = youtubeServiceAddress());

    // The timed caption texts of `youtubeId`, never empty on success. `serviceAddress`
    // is the service's main site (scheme, host and port).
    static QCoro::Task<Result<QList<SubtitleCue>, CaptionFetchFailure>>
    fetchCaptionCues(QNetworkAccessManager &network, QString youtubeId, QUrl serviceAddress = youtubeServiceAddress());
};

} // namespace quillora
