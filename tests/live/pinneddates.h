#pragma once

#include <QByteArray>
#include <QLocale>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace quillora::test {

// US English in New York while it lives, for Qt, the C library and ICU alike, so
// dates read the same on every machine; the earlier settings come back afterwards.
class PinnedDates {
public:
    PinnedDates()
        : m_locale(QLocale()), m_zone(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")),
          m_icuZone(icu::TimeZone::createDefault())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "America/New_York");
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("America/New_York")));
    }

    ~PinnedDates()
    {
        QLocale::setDefault(m_locale);
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        icu::TimeZone::adoptDefault(m_icuZone.release());
    }

    PinnedDates(const PinnedDates &) = delete;
    PinnedDates &operator=(const PinnedDates &) = delete;

private:
    QLocale m_locale;
    QByteArray m_zone;
    bool m_hadZone;
    std::unique_ptr<icu::TimeZone> m_icuZone;
};

} // namespace quillora::test
