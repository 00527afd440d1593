#include "export/markdownexporter.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

struct SlugCase {
    const char *name;
    QString title;
    QString stem;
};

TEST(Slugify, FollowsTheStemRules)
{
    // "é" written as e + U+0301: two code units, one user-perceived character.
    const QString combined = QStringLiteral("e\u0301");
    const SlugCase cases[] = {
        {"the worked example", QStringLiteral("My Video: Part 1/2 (final)"), QStringLiteral("My-Video-Part-1-2-final")},
        {"each dropped character", QStringLiteral("a[b]c(d)e#f?g!h`i<j>k|l\"m*n"), QStringLiteral("abcdefghijklmn")},
        {"each replaced character", QStringLiteral("a/b\\c:d;e,f&g"), QStringLiteral("a-b-c-d-e-f-g")},
        {"a mark with a combining accent is not the mark", QStringLiteral("a(\u0301b"), QStringLiteral("a(\u0301b")},
        {"white space runs", QStringLiteral("a \t\n b"), QStringLiteral("a-b")},
        {"non-ASCII spaces", QStringLiteral("a\u00A0b\u3000c\u2003d"), QStringLiteral("a-b-c-d")},
        {"dash and underscore runs", QStringLiteral("a--b__c-_d_e"), QStringLiteral("a-b-c-d_e")},
        {"a replaced run merges", QStringLiteral("Rock & Roll"), QStringLiteral("Rock-Roll")},
        {"trimming at both ends", QStringLiteral("._-Title-_."), QStringLiteral("Title")},
        {"dots and apostrophes inside stay", QStringLiteral("v1.2 isn't done"), QStringLiteral("v1.2-isn't-done")},
        {"other scripts keep their letters", QStringLiteral("Kurs Über Äpfel 日本語"), QStringLiteral("Kurs-Über-Äpfel-日本語")},
        {"only dropped, spaces, dashes and dots", QStringLiteral(" (#) - _ . ?"), QStringLiteral("export")},
        {"the empty title", QString(), QStringLiteral("export")},
        {"200 letters keep 120", QStringLiteral("a").repeated(200), QStringLiteral("a").repeated(120)},
        {"the cap counts user-perceived characters", combined.repeated(10) + QStringLiteral("a").repeated(120),
         combined.repeated(10) + QStringLiteral("a").repeated(110)},
        {"a cut before a dash is trimmed again", QStringLiteral("a").repeated(119) + QStringLiteral("-b"),
         QStringLiteral("a").repeated(119)},
        // File names hold 255 bytes; "<stem>_images" is the longest name made.
        {"120 CJK characters keep the 82 whose 246 bytes fit", QStringLiteral("日").repeated(120),
         QStringLiteral("日").repeated(82)},
        {"a character too long in bytes is left out whole",
         QStringLiteral("ab\u0301c") + QStringLiteral("\u0301").repeated(200), QStringLiteral("ab\u0301")},
        {"one letter with 200 marks", QStringLiteral("a") + QStringLiteral("\u0301").repeated(200),
         QStringLiteral("export")},
        {"control characters are dropped",
         QStringLiteral("Talk") + QChar(u'\0') + QStringLiteral("Part\u0001\u007f\u009f 2"), QStringLiteral("TalkPart-2")},
    };
    for (const SlugCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkdownExporter::slugify(c.title), c.stem);
    }
}

TEST(Slugify, ClockTextOfTheMarkdownExports)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0:00"},         {59.99, "0:59"},     {65.9, "1:05"},      {3599, "59:59"},
        {3600, "1:00:00"},   {3725, "1:02:05"},   {36000, "10:00:00"}, {-1, "0:00"},
        {std::nan(""), "0:00"}, {1e300, "0:00"},
    };
    for (const auto &[seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(MarkdownExporter::formatTimestamp(seconds), QString::fromUtf8(text));
    }
}

} // namespace
} // namespace quillora
