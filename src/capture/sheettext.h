#pragma once

#include <QString>

namespace quillora {

// True when `text` holds nothing but spaces and tabs (or nothing at all). The
// notation sheets refuse to save such a text, yet a text of line breaks is
// theirs to hand over.
bool isBlankOfSpacesAndTabs(const QString &text);

// A palette entry put into a sheet's text and where the caret goes after it.
struct PaletteInsertion {
    QString text;
    int caret = 0;
};

// `entry` in place of the selection [selectionStart, selectionEnd) of `text` (an
// empty selection is the caret), the caret after it. A display formula, an entry
// between "$$" signs, is set apart by one space from the text on each side, and a
// space already there is not doubled; every other entry goes in as it is.
PaletteInsertion insertPaletteEntry(const QString &text, int selectionStart, int selectionEnd, const QString &entry);

} // namespace quillora
