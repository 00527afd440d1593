/*
 * Compares fonts with each other instead of with fixed sizes, so the type scale can be retuned as
 * long as its order holds. The family tests derive variants from the headline and measure what the
 * font system really delivers.
 */
#include "ui/typography.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Style = Typography::TextStyle;

TEST(Typography, StylesShrinkFromTheLargeTitleToTheCaption)
{
    const Style order[] = {Style::LargeTitle, Style::Title, Style::Title2, Style::Title3, Style::Body,
                           Style::Callout, Style::Subheadline, Style::Caption};
    // Larger than any expected size. A font sized in points reports a pixelSize() of -1, which
    // would fail at the second style.
    int previous = 1000;
    for (Style style : order) {
        const int size = Typography::font(style).pixelSize();
        EXPECT_LT(size, previous) << int(style);
        previous = size;
    }
    // Headline is missing from the list above because it equals Body in size and differs by
    // weight.
    EXPECT_EQ(Typography::font(Style::Headline).pixelSize(), Typography::font(Style::Body).pixelSize());
    EXPECT_GT(Typography::font(Style::Headline).weight(), Typography::font(Style::Body).weight());
}

TEST(Typography, VariantsKeepTheSizeAndChangeTheFamily)
{
    const QFont headline = Typography::font(Style::Headline);
    const QFont mono = Typography::monospaced(headline);
    EXPECT_EQ(mono.pixelSize(), headline.pixelSize());
    EXPECT_EQ(mono.weight(), headline.weight());
    const QFontMetricsF metrics(mono);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("mmmm")))
        << "every letter takes the same width";

    const QFont serif = Typography::serif(headline);
    EXPECT_EQ(serif.pixelSize(), headline.pixelSize());
    // QFontInfo gives the family actually chosen, not the one requested.
    EXPECT_NE(QFontInfo(serif).family(), QFontInfo(headline).family());
}

} // namespace
} // namespace quillora
