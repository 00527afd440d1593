#pragma once

#include "base/result.h"
#include "transcription/sources/captionfetcherror.h"
#include "transcription/sources/subtitleparser.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace quillora::CaptionTrackParser {

// The player data a watch page assigns to "ytInitialPlayerResponse": one balanced
// JSON object cut from the page. A syntax error in the cut is passed on with the JSON
// reader's message.
Result<nlohmann::json, CaptionFetchFailure> playerResponseFromPage(const QByteArray &page);

// The JSON3 address of the first person-written English track, else of the first
// person-written track. Only an address on the service's own domain (isOnServiceDomain)
// is accepted: the page is outside input, and any other address counts as no captions.
Result<QUrl, CaptionFetchFailure> captionTrackUrl(const nlohmann::json &playerResponse, const QUrl &serviceAddress);

// The timed texts of a JSON3 track body, in the track's order.
Result<QList<SubtitleCue>, CaptionFetchFailure> cuesFromTrack(const QByteArray &body);

} // namespace quillora::CaptionTrackParser
