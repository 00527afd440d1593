/*
 * Turns Unix seconds into localized text in two ways: dates and times through ICU date formats,
 * and elapsed time through ICU's relative formatter. Qt locales and lengths are translated to
 * ICU's on the way in, and the finished text is copied back into a QString. When ICU can't make a
 * date format, Qt writes the moment instead; when the relative path fails, the result is an empty
 * string.
 */
#include "base/datestyle.h"

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace quillora {
namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    return icu::Locale(locale.name().toLatin1().constData());
}

QString fromIcu(const icu::UnicodeString &text)
{
    // Both libraries hold UTF-16, so the units are copied as they are; the length is passed
    // because getBuffer() need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::DateFormat::EStyle icuStyle(DateStyle::Length length)
{
    return length == DateStyle::Length::Short ? icu::DateFormat::kShort : icu::DateFormat::kMedium;
}

QLocale::FormatType qtFormat(DateStyle::Length length)
{
    return length == DateStyle::Length::Short ? QLocale::ShortFormat : QLocale::LongFormat;
}

// ICU takes milliseconds since 1970 and writes them in the default (local) time zone.
UDate icuMoment(std::int64_t unixSeconds)
{
    // Converting before multiplying keeps a huge value from overflowing integer arithmetic: 90
    // becomes 90000.0.
    return double(unixSeconds) * 1000.0;
}

QDateTime localMoment(std::int64_t unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime();
}

struct CalendarUnit {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
};

// Ordered from largest to smallest, since text() stops at the first unit with a nonzero
// difference.
constexpr std::array calendarUnits{
    CalendarUnit{UCAL_YEAR, UDAT_REL_UNIT_YEAR},         CalendarUnit{UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    CalendarUnit{UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, CalendarUnit{UCAL_DATE, UDAT_REL_UNIT_DAY},
    CalendarUnit{UCAL_HOUR, UDAT_REL_UNIT_HOUR},         CalendarUnit{UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    CalendarUnit{UCAL_SECOND, UDAT_REL_UNIT_SECOND},
};

} // namespace

// The locale and date length are kept for format() to fall back on when ICU gave no format.
struct DateStyle::DateTimeFormat::Pattern {
    std::unique_ptr<icu::DateFormat> format;
    QLocale locale;
    Length date;
};

DateStyle::DateTimeFormat::DateTimeFormat(Length date, Length time, const QLocale &locale)
    : m_pattern(new Pattern{std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                                icuStyle(date), icuStyle(time), icuLocale(locale))),
                            locale, date})
{
}

// Defined here, where Pattern is complete, because unique_ptr must see the whole type to delete
// it.
DateStyle::DateTimeFormat::~DateTimeFormat() = default;

QString DateStyle::DateTimeFormat::format(std::int64_t unixSeconds) const
{
    // Without ICU's data, Qt's own forms of the locale's date and time.
    if (!m_pattern->format)
        return m_pattern->locale.toString(localMoment(unixSeconds), qtFormat(m_pattern->date));
    icu::UnicodeString text;
    m_pattern->format->format(icuMoment(unixSeconds), text);
    return fromIcu(text);
}

QString DateStyle::dateTime(std::int64_t unixSeconds, Length date, Length time, const QLocale &locale)
{
    return DateTimeFormat(date, time, locale).format(unixSeconds);
}

QString DateStyle::date(std::int64_t unixSeconds, Length date, const QLocale &locale)
{
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icuStyle(date), icuLocale(locale)));
    if (!format)
        return locale.toString(localMoment(unixSeconds).date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(icuMoment(unixSeconds), text);
    return fromIcu(text);
}

QString RelativeTime::text(std::int64_t then, std::int64_t now, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    const UDate to = icuMoment(now);
    int32_t count = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // For a moment 26 hours back, years, months and weeks give 0 and days give 1, so the loop ends
    // there; with no difference at all it ends on seconds with 0.
    for (const CalendarUnit &candidate : calendarUnits) {
        // Each unit is measured afresh: fieldDifference moves the calendar it runs on.
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(where, status));
        if (U_FAILURE(status))
            return {};
        calendar->setTime(icuMoment(then), status);
        count = calendar->fieldDifference(to, candidate.field, status);
        if (U_FAILURE(status))
            return {};
        unit = candidate.unit;
        if (count != 0)
            break;
    }
    icu::UnicodeString text;
    // ICU reads a negative number as the past, so 1 day goes in as -1; a `then` later than `now`
    // gives a negative count and reads as future.
    formatter.formatNumeric(-double(count), unit, text, status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(text);
}

} // namespace quillora
