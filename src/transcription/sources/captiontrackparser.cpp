/*
 * Turns a watch page into timed cues in three steps: cut and parse the player data, pick a caption
 * track address from it, then read that track's downloaded body. The steps share no state and do
 * no network work, so the download between the second and third is the caller's. Input is treated
 * as unreliable throughout: lookups give null for anything missing or of the wrong type, and each
 * step answers with a failure instead of throwing on malformed JSON.
 */
#include "transcription/sources/captiontrackparser.h"

#include "transcription/sources/servicedomain.h"

#include <array>

namespace quillora::CaptionTrackParser {
namespace {

using nlohmann::json;

// The three ways watch pages write the assignment; the first one found wins.
constexpr std::array<QByteArrayView, 3> kPlayerResponseMarkers = {
    "ytInitialPlayerResponse = ", "ytInitialPlayerResponse=", "var ytInitialPlayerResponse = "};

// The object starting at `begin` up to its matching brace, skipping braces inside
// strings and escaped characters; empty when the page ends first.
QByteArray balancedObject(const QByteArray &page, qsizetype begin)
{
    // `begin` must stand on the opening brace. In {"a":"}"} the brace inside the string leaves
    // depth at 1, so the cut ends at the last character.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = begin; i < page.size(); ++i) {
        const char c = page[i];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (inString) {
            continue;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Depth still counts the outermost brace here, so 1 means this one closes the whole
            // object.
            if (depth == 1)
                return page.mid(begin, i - begin + 1);
            --depth;
        }
    }
    return {};
}

// Null when `object` is not an object or lacks the name, which lets lookups be chained. The
// pointer refers into `object` and is valid only while that value lives unchanged.
const json *objectMember(const json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// One element of another type rejects the whole array; an empty array passes, so callers handle
// having nothing to loop over.
bool isArrayOfObjects(const json *value)
{
    if (!value || !value->is_array())
        return false;
    for (const json &element : *value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

// Without `text` any string passes; with it the string must match exactly.
bool isText(const json *value, const char *text = nullptr)
{
    return value && value->is_string() && (!text || value->get_ref<const std::string &>() == text);
}

// Throws when the value is not a string, so callers test with isText first.
QString textOf(const json &value) { return QString::fromStdString(value.get<std::string>()); }

} // namespace

Result<nlohmann::json, CaptionFetchFailure> playerResponseFromPage(const QByteArray &page)
{
    const auto notFound = Failure{CaptionFetchFailure::of(CaptionFetchError::PlayerResponseNotFound)};
    qsizetype begin = -1;
    for (QByteArrayView marker : kPlayerResponseMarkers) {
        const qsizetype found = page.indexOf(marker);
        if (found >= 0) {
            begin = found + marker.size();
            break;
        }
    }
    // The bounds test comes before the index, since a marker may be the last thing on the page.
    if (begin < 0 || begin >= page.size() || page[begin] != '{')
        return notFound;
    const QByteArray cut = balancedObject(page, begin);
    if (cut.isEmpty())
        return notFound;
    json playerResponse;
    try {
        playerResponse = json::parse(cut.constBegin(), cut.constEnd());
    } catch (const json::exception &error) {
        return Failure{CaptionFetchFailure::passedOn(QString::fromUtf8(error.what()))};
    }
    if (!playerResponse.is_object())
        return notFound;
    return playerResponse;
}

Result<QUrl, CaptionFetchFailure> captionTrackUrl(const nlohmann::json &playerResponse, const QUrl &serviceAddress)
{
    const auto noManualCaptions = Failure{CaptionFetchFailure::of(CaptionFetchError::NoManualCaptions)};
    const json *captions = objectMember(playerResponse, "captions");
    const json *renderer = captions ? objectMember(*captions, "playerCaptionsTracklistRenderer") : nullptr;
    const json *tracks = renderer ? objectMember(*renderer, "captionTracks") : nullptr;
    if (!isArrayOfObjects(tracks))
        return noManualCaptions;

    // Speech-recognition tracks are refused even when they are the only English ones.
    std::vector<const json *> written;
    // A track without a "kind" counts as person-written; only an exact "asr" is dropped.
    for (const json &track : *tracks) {
        if (!isText(objectMember(track, "kind"), "asr"))
            written.push_back(&track);
    }
    if (written.empty())
        return noManualCaptions;

    // The first written track is the fallback. With "de", "en-GB" and "en" in that order, the loop
    // picks "en-GB", because the prefix is enough and the first match ends the search.
    const json *chosen = written.front();
    for (const json *track : written) {
        const json *language = objectMember(*track, "languageCode");
        if (isText(language) && language->get_ref<const std::string &>().starts_with("en")) {
            chosen = track;
            break;
        }
    }

    const json *baseUrl = objectMember(*chosen, "baseUrl");
    if (!isText(baseUrl))
        return noManualCaptions;
    QString address = textOf(*baseUrl);
    // An address that already has a query gets "&fmt=json3", one without gets "?fmt=json3".
    address += address.contains(u'?') ? u'&' : u'?';
    address += QStringLiteral("fmt=json3");
    // Strict mode makes a malformed address invalid instead of letting Qt repair it, and the
    // domain test sees exactly the address that is returned.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !isOnServiceDomain(url, serviceAddress))
        return noManualCaptions;
    return url;
}

Result<QList<SubtitleCue>, CaptionFetchFailure> cuesFromTrack(const QByteArray &body)
{
    const auto parseFailed = Failure{CaptionFetchFailure::of(CaptionFetchError::ParseFailed)};
    if (body.isEmpty())
        return parseFailed;
    json track;
    try {
        track = json::parse(body.constBegin(), body.constEnd());
    } catch (const json::exception &) {
        return parseFailed;
    }
    if (!track.is_object())
        return parseFailed;

    QList<SubtitleCue> cues;
    const json *events = objectMember(track, "events");
    if (isArrayOfObjects(events)) {
        for (const json &event : *events) {
            // An event that lacks an integer start or usable pieces is skipped alone; the rest of
            // the track still counts.
            const json *start = objectMember(event, "tStartMs");
            if (!start || !start->is_number_integer())
                continue;
            const json *duration = objectMember(event, "dDurationMs");
            // Summed as doubles: the times are outside input and may be near the integer limits.
            const double startMs = start->get<double>();
            // A missing or non-integer duration counts as three seconds: a start of 1500 then
            // gives a cue from 1.5 to 4.5.
            const double durationMs = duration && duration->is_number_integer() ? duration->get<double>() : 3000.0;
            const json *pieces = objectMember(event, "segs");
            if (!isArrayOfObjects(pieces))
                continue;
            QString text;
            for (const json &piece : *pieces) {
                const json *utf8 = objectMember(piece, "utf8");
                if (isText(utf8))
                    text += textOf(*utf8);
            }
            // Events holding only white space or line breaks end up empty here and make no cue.
            text = text.trimmed();
            if (text.isEmpty())
                continue;
            cues.append({startMs / 1000.0, (startMs + durationMs) / 1000.0, text});
        }
    }
    // A missing "events" array and one without a usable event both end here.
    if (cues.isEmpty())
        return parseFailed;
    return cues;
}

} // namespace quillora::CaptionTrackParser
