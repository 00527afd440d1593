#include "library/libraryrowformat.h"

#include "base/timelabel.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace quillora::libraryrow {
namespace {

// Beyond this a double holds no whole seconds; the shared time label gives up there too.
constexpr double largestSeconds = 9.0e15;

bool isKnownLength(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= largestSeconds; }

struct CalendarUnit {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
};

constexpr std::array calendarUnits{
    CalendarUnit{UCAL_YEAR, UDAT_REL_UNIT_YEAR},     CalendarUnit{UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    CalendarUnit{UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, CalendarUnit{UCAL_DATE, UDAT_REL_UNIT_DAY},
    CalendarUnit{UCAL_HOUR, UDAT_REL_UNIT_HOUR},     CalendarUnit{UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    CalendarUnit{UCAL_SECOND, UDAT_REL_UNIT_SECOND},
};

} // namespace

QString displayTitle(const QString &title)
{
    static const char *const videoExtensions[] = {"mp4", "mov", "m4v", "avi", "mkv", "webm"};
    const QString lower = title.toLower();
    for (const char *extension : videoExtensions) {
        const QString suffix = QLatin1Char('.') + QLatin1String(extension);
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
    if (!isKnownLength(durationSeconds) || !(lastPositionSeconds > 0))
        return std::nullopt;
    const double ratio = lastPositionSeconds / durationSeconds;
    if (!std::isfinite(ratio))
        return std::nullopt;
    return std::min(ratio, 1.0);
}

QString openedText(std::int64_t openedAt, std::int64_t now, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    icu::RelativeDateTimeFormatter formatter(icuLocale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    if (U_FAILURE(status))
        return {};
    const UDate from = double(openedAt) * 1000.0;
    const UDate to = double(now) * 1000.0;
    int32_t count = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const CalendarUnit &candidate : calendarUnits) {
        // Each unit is measured afresh: fieldDifference moves the calendar it runs on.
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale, status));
        if (U_FAILURE(status))
            return {};
        calendar->setTime(from, status);
        count = calendar->fieldDifference(to, candidate.field, status);
        if (U_FAILURE(status))
            return {};
        unit = candidate.unit;
        if (count != 0)
            break;
    }
    icu::UnicodeString text;
    formatter.formatNumeric(-double(count), unit, text, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace quillora::libraryrow

namespace quillora {

QString LibraryRowFormat::durationText(double durationSeconds) const
{
    return libraryrow::durationText(durationSeconds).value_or(QString());
}

double LibraryRowFormat::progress(double lastPositionSeconds, double durationSeconds) const
{
    return libraryrow::progress(lastPositionSeconds, durationSeconds).value_or(-1.0);
}

QString LibraryRowFormat::openedText(qint64 openedAt) const
{
    return libraryrow::openedText(openedAt, QDateTime::currentSecsSinceEpoch(), QLocale::system());
}

} // namespace quillora
