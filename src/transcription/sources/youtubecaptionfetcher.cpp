/*
 * Downloads a video's captions in two dependent requests and turns them into transcript segments.
 * fetchCaptionCues loads the watch page, takes the player data out of it, asks that data for a
 * track address, then downloads and parses the track. The steps run strictly in order because the
 * second address is known only from the first answer. The first failure ends the chain as a
 * returned value, and fetchCaptions passes it on unchanged or binds the cues to a library record.
 */
#include "transcription/sources/youtubecaptionfetcher.h"

#include "transcription/sources/captiontrackparser.h"
#include "transcription/sources/httpget.h"
#include "transcription/sources/servicedomain.h"
#include "transcription/sources/subtitletranscript.h"

#include <QNetworkRequest>
#include <QStringDecoder>

namespace quillora {
namespace {

constexpr int kRequestTimeoutMs = 60'000;
// Far above any real watch page (about 1.5 MB) or caption track.
constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

// The service answers a desktop browser with the full watch page, and the consent
// cookie keeps it from sending the consent interstitial instead.
QNetworkRequest browserLikeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                       "(KHTML, like Gecko) Version/17.0 Safari/605.1.15");
    request.setRawHeader("Accept-Language", "en-US,en;q=0.9");
    request.setRawHeader("Cookie", "CONSENT=YES+cb.20210328-17-p0.en+FX+000");
    return request;
}

// Keeps just scheme, host and port. With the path removed there is no trailing slash, so callers
// add their own: "/watch?v=" for the page, "/" for the Referer header.
QByteArray originOf(const QUrl &address)
{
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toEncoded();
}

// The decoder learns of bad bytes only by decoding, so the conversion must run before hasError()
// is asked, even though its text is dropped.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

// The strings and addresses are taken by value because the coroutine suspends and a caller's
// temporaries may be gone when it resumes. The network manager is held by reference and must
// outlive the task.
QCoro::Task<Result<QList<SubtitleCue>, CaptionFetchFailure>>
YouTubeCaptionFetcher::fetchCaptionCues(QNetworkAccessManager &network, QString youtubeId, QUrl serviceAddress)
{
    // The id is percent-encoded so that pasted text cannot add query items or a path.
    const QUrl watchUrl = QUrl::fromEncoded(originOf(serviceAddress) + "/watch?v=" + QUrl::toPercentEncoding(youtubeId),
                                            QUrl::StrictMode);
    if (!watchUrl.isValid())
        co_return Failure{CaptionFetchFailure::of(FetchError::WatchPageFailed)};

    // Redirects stay with the service's own hosts.
    const HttpGetLimits limits{kMaxAnswerBytes,
                               [serviceAddress](const QUrl &target) { return isOnServiceDomain(target, serviceAddress); }};
    const HttpGetResult page = co_await httpGet(network, browserLikeRequest(watchUrl), limits);
    // Tested before networkError, so a download that broke our own limits is reported as a watch
    // page failure whatever network message comes with it.
    if (page.tooLarge || page.redirectRefused)
        co_return Failure{CaptionFetchFailure::of(FetchError::WatchPageFailed)};
    if (!page.networkError.isEmpty())
        co_return Failure{CaptionFetchFailure::passedOn(page.networkError)};
    if (!page.answered || page.status != 200 || !isUtf8(page.body))
        co_return Failure{CaptionFetchFailure::of(FetchError::WatchPageFailed)};

    const auto playerResponse = CaptionTrackParser::playerResponseFromPage(page.body);
    if (!playerResponse)
        co_return Failure{playerResponse.error()};
    // Either parsing step can fail on a page that loaded well; its own error is returned as it is,
    // which keeps the reason apart from a network failure.
    const auto trackUrl = CaptionTrackParser::captionTrackUrl(*playerResponse, serviceAddress);
    if (!trackUrl)
        co_return Failure{trackUrl.error()};

    QNetworkRequest trackRequest = browserLikeRequest(*trackUrl);
    const QByteArray origin = originOf(serviceAddress);
    trackRequest.setRawHeader("Origin", origin);
    trackRequest.setRawHeader("Referer", origin + '/');
    // The same limits object serves both requests, so the size bound and the redirect rule hold
    // for the track too.
    const HttpGetResult track = co_await httpGet(network, trackRequest, limits);
    if (track.tooLarge || track.redirectRefused)
        co_return Failure{CaptionFetchFailure::of(FetchError::CaptionFetchFailed)};
    if (!track.networkError.isEmpty())
        co_return Failure{CaptionFetchFailure::passedOn(track.networkError)};
    if (!track.answered || track.status != 200)
        co_return Failure{CaptionFetchFailure::of(FetchError::CaptionFetchFailed)};
    co_return CaptionTrackParser::cuesFromTrack(track.body);
}

QCoro::Task<Result<std::vector<TranscriptSegment>, CaptionFetchFailure>>
YouTubeCaptionFetcher::fetchCaptions(QNetworkAccessManager &network, QString youtubeId, QString recordId,
                                     QUrl serviceAddress)
{
    // The id and address are not needed again and are moved; recordId is used after the suspension
    // and stays here.
    const auto cues = co_await fetchCaptionCues(network, std::move(youtubeId), std::move(serviceAddress));
    if (!cues)
        co_return Failure{cues.error()};
    co_return segmentsFromCues(*cues, recordId);
}

} // namespace quillora
