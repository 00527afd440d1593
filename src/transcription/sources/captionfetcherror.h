#pragma once

#include <QString>

#include <optional>

namespace quillora {

// Why the video service's captions could not be turned into a transcript.
enum class CaptionFetchError {
    WatchPageFailed,        // no watch address, no 200 answer, or a page that is not UTF-8
    PlayerResponseNotFound, // the page holds no complete player-data object
    NoManualCaptions,       // only speech-recognition tracks, or no usable track address
    CaptionFetchFailed,     // the track download did not answer 200
    ParseFailed,            // the track is not a JSON object or holds no usable event
};

inline QString captionFetchErrorDescription(CaptionFetchError error)
{
    switch (error) {
    case CaptionFetchError::WatchPageFailed:
        return QStringLiteral("Couldn't reach YouTube.");
    case CaptionFetchError::PlayerResponseNotFound:
        return QStringLiteral("Couldn't read captions data from the page.");
    case CaptionFetchError::NoManualCaptions:
        return QStringLiteral("No manually-authored captions on this video.");
    case CaptionFetchError::CaptionFetchFailed:
        return QStringLiteral("Couldn't download the caption track.");
    case CaptionFetchError::ParseFailed:
        return QStringLiteral("Caption track wasn't readable JSON.");
    }
    return {};
}

// A failed caption fetch: one of the fetcher's own errors, or the network layer's or
// the JSON reader's error passed on with its own message (then `error` is empty).
struct CaptionFetchFailure {
    std::optional<CaptionFetchError> error;
    QString message;

    static CaptionFetchFailure of(CaptionFetchError error) { return {error, captionFetchErrorDescription(error)}; }
    static CaptionFetchFailure passedOn(QString message) { return {std::nullopt, std::move(message)}; }
};

} // namespace quillora
