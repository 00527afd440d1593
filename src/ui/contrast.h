#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace quillora {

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

// `text` moved towards black on a light `behind`, towards white on a dark one, just
// far enough to read at `ratio` against it; unchanged when it already does.
inline QColor readableOn(const QColor &text, const QColor &behind, double ratio)
{
    const QColor far = relativeLuminance(behind) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor moved = text;
    for (int step = 1; step <= 20 && contrastRatio(moved, behind) < ratio; ++step) {
        const float t = float(step) / 20;
        moved = QColor::fromRgbF(text.redF() + (far.redF() - text.redF()) * t,
                                 text.greenF() + (far.greenF() - text.greenF()) * t,
                                 text.blueF() + (far.blueF() - text.blueF()) * t);
    }
    return moved;
}

} // namespace quillora
