/*
 * Checks parseTimestampSeconds against one table of texts, first under the numeric locale the
 * process already has and then under a German one built for the test. Both tests go through
 * expectCases, so a new row in the table is covered in both locales. The second test changes
 * process-wide state, the C locale and an environment variable, and relies on a guard object to
 * put both back.
 */
#include "store/timestampseconds.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace quillora {
namespace {

// An absent seconds value means the text must be rejected.
struct Case {
    const char *name;
    QString text;
    std::optional<double> seconds;
};

// Clock pieces count in sixties: "1:02:03" is 3600 + 120 + 3 = 3723, and "-1:30" is -60 + 30 = -30
// because the sign belongs to its own piece only. Unusable pieces are dropped before counting, so
// "x:1:30" still reads as 90, but ":30" keeps a single number and is rejected although it has a
// colon. "1e308:0" has finite pieces, yet 1e308 * 60 exceeds the range of a double.
const Case cases[] = {
    {"plain whole number", QStringLiteral("90"), 90},
    {"minutes and seconds", QStringLiteral("1:30"), 90},
    {"hours minutes seconds", QStringLiteral("1:02:03"), 3723},
    {"leading zeros", QStringLiteral("01:30:00"), 5400},
    {"fractional minutes", QStringLiteral("1.5:30"), 120},
    {"negative minutes", QStringLiteral("-1:30"), -30},
    {"fraction and exponent", QStringLiteral("1.5e2"), 150},
    {"hexadecimal float", QStringLiteral("0x1p4"), 16},
    {"empty pieces dropped", QStringLiteral("1::30"), 90},
    {"piece that is no number dropped", QStringLiteral("x:1:30"), 90},
    {"spaces and tabs around", QStringLiteral(" \t1:30\t "), 90},
    {"no-break and ideographic spaces around", QStringLiteral("\u00a01:30\u3000"), 90},
    {"spaces around the colon", QStringLiteral("1 : 30"), std::nullopt},
    {"one number after a colon", QStringLiteral(":30"), std::nullopt},
    {"four numbers", QStringLiteral("1:2:3:4"), std::nullopt},
    {"words", QStringLiteral("abc"), std::nullopt},
    {"empty text", QString(), std::nullopt},
    {"only spaces", QStringLiteral("   "), std::nullopt},
    {"trailing line break is not trimmed", QStringLiteral("1:30\n"), std::nullopt},
    {"leading line break is not trimmed", QStringLiteral("\n90"), std::nullopt},
    {"decimal comma is no number", QStringLiteral("1,5"), std::nullopt},
    // A value JSON cannot hold would make the whole brief unsaveable, so it is absent.
    {"infinity", QStringLiteral("inf"), std::nullopt},
    {"negative infinity", QStringLiteral("-infinity"), std::nullopt},
    {"not a number", QStringLiteral("nan"), std::nullopt},
    {"overflowing number", QStringLiteral("1e999"), std::nullopt},
    {"finite pieces that overflow", QStringLiteral("1e308:0"), std::nullopt},
    {"infinite piece of a clock", QStringLiteral("inf:30"), std::nullopt},
    {"largest finite stays", QStringLiteral("1e308"), 1e308},
};

void expectCases()
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> parsed = parseTimestampSeconds(c.text);
        // Fatal, because the value comparison below dereferences parsed; a mismatch here also ends
        // the loop, so later cases do not run.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << (parsed ? *parsed : 0.0);
        if (c.seconds) {
            EXPECT_DOUBLE_EQ(*parsed, *c.seconds);
        }
    }
}

TEST(ParseTimestampSeconds, ReadsNumbersAndClockTexts) { expectCases(); }

// Puts LC_NUMERIC back, and LOCPATH with it, however the test ends.
class NumericLocaleGuard {
public:
    // Passing nullptr only queries the locale. The name is copied into a string because a later
    // setlocale call may overwrite the buffer it returns.
    NumericLocaleGuard() : m_locale(std::setlocale(LC_NUMERIC, nullptr)), m_path(qgetenv("LOCPATH")) {}
    ~NumericLocaleGuard()
    {
        std::setlocale(LC_NUMERIC, m_locale.c_str());
        // An empty saved value is treated as unset, so the variable is removed.
        if (m_path.isEmpty())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", m_path);
    }

private:
    std::string m_locale;
    QByteArray m_path;
};

// A German desktop writes "1,5" for one and a half; the clock texts of AI replies
// must still read the C way there.
TEST(ParseTimestampSeconds, IgnoresTheUserNumericLocale)
{
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    // The locale is compiled into the temporary directory, so the test needs no installed German
    // locale. A tool that cannot start also gives a nonzero result and leads to the skip.
    const int made = QProcess::execute(QStringLiteral("localedef"),
                                       {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                        QStringLiteral("UTF-8"), locales.path() + QStringLiteral("/de_DE.UTF-8")});
    if (made != 0)
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    // Declared after the directory so that it is destroyed first: the old locale is back before
    // the compiled files are deleted.
    const NumericLocaleGuard guard;
    // Must come before setlocale, which looks in this path for the locale files.
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // The locale is really German: the C library's own strtod takes the comma.
    ASSERT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5);

    expectCases();
    // A parser that followed the locale would stop at the dot and lose the half minute; the C
    // reading is 1.5 * 60 + 30 = 120.
    EXPECT_EQ(parseTimestampSeconds(QStringLiteral("1.5:30")), 120.0);
}

} // namespace
} // namespace quillora
