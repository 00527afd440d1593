/*
 * Tests a sheet's text for blankness and splices palette entries into it, working only on the
 * values passed in.
 */
#include "capture/sheettext.h"

#include <algorithm>

namespace quillora {

bool isBlankOfSpacesAndTabs(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

PaletteInsertion insertPaletteEntry(const QString &text, int selectionStart, int selectionEnd, const QString &entry)
{
    // The ends may come in either order and are clamped into the text, so a reversed or outdated
    // selection still cuts validly.
    const int start = std::clamp(std::min(selectionStart, selectionEnd), 0, int(text.size()));
    const int end = std::clamp(std::max(selectionStart, selectionEnd), start, int(text.size()));
    QString piece = entry;
    const QString formula = entry.trimmed();
    // Below four characters the opening and closing signs would overlap: "$$$" passes both other
    // tests.
    if (formula.size() >= 4 && formula.startsWith(QLatin1String("$$")) && formula.endsWith(QLatin1String("$$"))) {
        const bool spaceBefore = start == 0 || text.at(start - 1).isSpace();
        // The start of the text needs no space, but its end gets one: "$$x$$" put after "a" gives
        // "a $$x$$ " with the caret at 8.
        const bool spaceAfter = end < text.size() && text.at(end).isSpace();
        piece = (spaceBefore ? QString() : QStringLiteral(" ")) + formula + (spaceAfter ? QString() : QStringLiteral(" "));
    }
    return {text.left(start) + piece + text.mid(end), start + int(piece.size())};
}

} // namespace quillora
