#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>

namespace quillora {

// Record times (whole Unix seconds) as the pages show them: a date and a time each in
// the locale's short or medium style, in the local time zone, as ICU's CLDR patterns
// write them ("3/15/26, 12:00:00 PM"; ICU puts a narrow no-break space before AM/PM).
// The live pages use four pairs: short date with medium time (a quote's copy text, the
// coverage timeline), medium with short (the brief footer, the history's date range),
// medium with medium (the coverage bundle) and short with short (the history's rows).
namespace DateStyle {

enum class Length { Short, Medium };

QString dateTime(std::int64_t unixSeconds, Length date, Length time, const QLocale &locale = QLocale());
QString date(std::int64_t unixSeconds, Length date, const QLocale &locale = QLocale());

// One pair made once and reused, where a page writes thousands of moments (a coverage's
// timeline or transcript); dateTime() of the same pair, without making the pattern
// anew each time. One thread at a time.
class DateTimeFormat {
public:
    DateTimeFormat(Length date, Length time, const QLocale &locale = QLocale());
    ~DateTimeFormat();
    DateTimeFormat(const DateTimeFormat &) = delete;
    DateTimeFormat &operator=(const DateTimeFormat &) = delete;

    QString format(std::int64_t unixSeconds) const;

private:
    struct Pattern;
    std::unique_ptr<Pattern> m_pattern;
};

} // namespace DateStyle

// How long before `now` a moment was, in ICU's relative form, numeric and abbreviated
// ("30 sec. ago", "3 hr. ago", "1 day ago"): the largest calendar unit, from years down
// to seconds, of which at least one whole one has passed. Worked out when a row is
// drawn; nothing refreshes it.
namespace RelativeTime {

QString text(std::int64_t then, std::int64_t now, const QLocale &locale = QLocale());

} // namespace RelativeTime

} // namespace quillora
