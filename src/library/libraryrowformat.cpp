/*
 * Works out the texts and the progress share a library row shows. The free functions do the work
 * and take the time and locale as arguments; the class methods pass in the system clock and locale
 * and turn a missing value into one QML can test.
 */
#include "library/libraryrowformat.h"

#include "base/datestyle.h"
#include "base/timelabel.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quillora::libraryrow {
namespace {

// Beyond this a double holds no whole seconds; the shared time label gives up there too.
constexpr double largestSeconds = 9.0e15;

// NaN and infinity count as unknown, as do zero and negative lengths.
bool isKnownLength(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= largestSeconds; }

} // namespace

QString displayTitle(const QString &title)
{
    static const char *const videoExtensions[] = {"mp4", "mov", "m4v", "avi", "mkv", "webm"};
    const QString lower = title.toLower();
    for (const char *extension : videoExtensions) {
        const QString suffix = QLatin1Char('.') + QLatin1String(extension);
        // Matching uses the lower-case copy, but the cut is made in the original, so case is kept.
        // The first match returns: "a.mp4.mov" becomes "a.mp4".
        if (lower.endsWith(suffix))
            return title.left(title.size() - suffix.size());
    }
    return title;
}

std::optional<QString> durationText(double durationSeconds)
{
    if (!isKnownLength(durationSeconds))
        return std::nullopt;
    return QString::fromStdString(timeLabel(durationSeconds));
}

std::optional<double> progress(double lastPositionSeconds, double durationSeconds)
{
    // Written as a negated comparison so that a NaN position is rejected too.
    if (!isKnownLength(durationSeconds) || !(lastPositionSeconds > 0))
        return std::nullopt;
    const double ratio = lastPositionSeconds / durationSeconds;
    if (!std::isfinite(ratio))
        return std::nullopt;
    // A position past the end still gives a full bar: 95 of 90 seconds is 1.0.
    return std::min(ratio, 1.0);
}

QString openedText(std::int64_t openedAt, std::int64_t now, const QLocale &locale)
{
    return RelativeTime::text(openedAt, now, locale);
}

} // namespace quillora::libraryrow

namespace quillora {

QString LibraryRowFormat::durationText(double durationSeconds) const
{
    return libraryrow::durationText(durationSeconds).value_or(QString());
}

double LibraryRowFormat::progress(double lastPositionSeconds, double durationSeconds) const
{
    // A real share is above 0 or at least not negative, so -1 cannot be mistaken for one.
    return libraryrow::progress(lastPositionSeconds, durationSeconds).value_or(-1.0);
}

QString LibraryRowFormat::openedText(qint64 openedAt) const
{
    return libraryrow::openedText(openedAt, QDateTime::currentSecsSinceEpoch(), QLocale::system());
}

} // namespace quillora
