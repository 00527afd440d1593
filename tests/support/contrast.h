#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace quillora::test {

// `top` painted over the opaque `bottom` at top's alpha.
inline QColor paintedOver(const QColor &top, const QColor &bottom)
{
    const float alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

// The relative luminance of an opaque sRGB colour, as WCAG 2 defines it.
inline double relativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// WCAG 2's contrast ratio of two opaque colours, from 1 to 21; body text needs 4.5.
inline double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace quillora::test
