/*
 * Builds the text styles by laying a pixel size and weight from one table over the system's
 * general font, then derives monospaced and serif variants by swapping the family. Nothing is
 * cached here: each call asks for the system font again.
 */
#include "ui/typography.h"

#include <QFontDatabase>

namespace quillora {
namespace {

struct TextStyleSpec {
    Typography::TextStyle style;
    int pixelSize;
    QFont::Weight weight;
};

// The desktop text sizes: body text 13, headline the body size in bold.
constexpr TextStyleSpec kStyles[] = {
    {Typography::TextStyle::LargeTitle, 26, QFont::Normal},
    {Typography::TextStyle::Title, 22, QFont::Normal},
    {Typography::TextStyle::Title2, 17, QFont::Normal},
    {Typography::TextStyle::Title3, 15, QFont::Normal},
    {Typography::TextStyle::Headline, 13, QFont::Bold},
    {Typography::TextStyle::Body, 13, QFont::Normal},
    {Typography::TextStyle::Callout, 12, QFont::Normal},
    {Typography::TextStyle::Subheadline, 11, QFont::Normal},
    {Typography::TextStyle::Footnote, 10, QFont::Normal},
    {Typography::TextStyle::Caption, 10, QFont::Normal},
    {Typography::TextStyle::Caption2, 10, QFont::Normal},
};

// The same size, weight and slant in the family fontconfig gives for `generic`.
QFont inGenericFamily(const QFont &style, const QString &generic, QFont::StyleHint hint)
{
    // Working on a copy carries over size, weight and slant; only the family list and the hint are
    // replaced.
    QFont font = style;
    font.setFamilies({generic});
    // Guides Qt's choice of a substitute when the named family has no match.
    font.setStyleHint(hint);
    return font;
}

} // namespace

QFont Typography::font(TextStyle style)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const TextStyleSpec &spec : kStyles) {
        if (spec.style == style) {
            // A pixel size replaces the system font's point size. A style without a row in the
            // table would keep the system's size and weight.
            font.setPixelSize(spec.pixelSize);
            font.setWeight(spec.weight);
        }
    }
    return font;
}

QFont Typography::monospaced(const QFont &style)
{
    QFont font = inGenericFamily(style, QStringLiteral("monospace"), QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QFont Typography::serif(const QFont &style) { return inGenericFamily(style, QStringLiteral("serif"), QFont::Serif); }

} // namespace quillora
