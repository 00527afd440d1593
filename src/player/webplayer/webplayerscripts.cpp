/*
 * Writes the page's seek and rate commands as JavaScript calls, with numbers that do not depend on
 * the user's locale.
 */
#include "player/webplayer/webplayerscripts.h"

#include <QLatin1String>

#include <algorithm>
#include <array>
#include <charconv>

namespace quillora {
namespace {

template <typename Number>
QString shortestDecimal(Number value)
{
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
    // A whole number comes out bare ("12"); a fraction, an exponent or "inf" does not.
    const bool bareInteger
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c == QLatin1Char('-'); });
    // So 12 becomes 12.0, while 1.5 and 1e+20 stay as they are.
    if (bareInteger)
        text += QLatin1String(".0");
    return text;
}

} // namespace

QString scriptNumber(double value)
{
    return shortestDecimal(value);
}

QString scriptNumber(float value)
{
    return shortestDecimal(value);
}

QString seekScript(double seconds)
{
    return QStringLiteral("seekTo(") + scriptNumber(seconds) + QLatin1Char(')');
}

QString playbackRateScript(float rate)
{
    return QStringLiteral("setPlaybackRate(") + scriptNumber(rate) + QLatin1Char(')');
}

} // namespace quillora
