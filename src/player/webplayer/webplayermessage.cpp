/*
 * Checks a posted body layer by layer before anything is made of it: an object, then a string type
 * with an object as data, then the field that type needs. A body that fails a check yields no
 * report, except that an error report survives a bad code.
 */
#include "player/webplayer/webplayermessage.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

std::optional<double> timeIn(const QJsonObject &data, QLatin1String key)
{
    const QJsonValue value = data.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // JSON numbers can be negative, so being a number is not enough; zero is accepted.
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

int codeIn(const QJsonObject &data)
{
    const QJsonValue value = data.value(QLatin1String("code"));
    if (!value.isDouble())
        return -1;
    const double code = value.toDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. So 150 stays 150, while 1.5 and 1e12 both become -1.
    const bool wholeInt = std::isfinite(code) && code == std::trunc(code)
        && code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max();
    return wholeInt ? int(code) : -1;
}

} // namespace

std::optional<WebPlayerMessage> readWebPlayerMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject message = body.toObject();
    const QJsonValue type = message.value(QLatin1String("type"));
    const QJsonValue data = message.value(QLatin1String("data"));
    if (!type.isString() || !data.isObject())
        return std::nullopt;
    const QJsonObject fields = data.toObject();
    const QString name = type.toString();

    if (name == QLatin1String("timeUpdate")) {
        if (const auto seconds = timeIn(fields, QLatin1String("time")))
            return WebPlayerTimeUpdate{*seconds};
    } else if (name == QLatin1String("durationReady")) {
        if (const auto seconds = timeIn(fields, QLatin1String("duration")))
            return WebPlayerDurationReady{*seconds};
    } else if (name == QLatin1String("stateChange")) {
        const QJsonValue state = fields.value(QLatin1String("state"));
        if (state.isString()) {
            // A state name that youtubePlayerStateFromName does not recognise drops the whole
            // report.
            if (const auto known = youtubePlayerStateFromName(state.toString()))
                return WebPlayerStateChange{*known};
        }
    } else if (name == QLatin1String("error")) {
        // An error is reported even without a usable code, so the failure itself is not lost;
        // codeIn then supplies -1.
        return WebPlayerError{codeIn(fields)};
    }
    return std::nullopt;
}

} // namespace quillora
