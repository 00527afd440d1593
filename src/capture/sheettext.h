#pragma once

#include <QString>

namespace quillora {

// True when `text` holds nothing but spaces and tabs (or nothing at all). The
// notation sheets refuse to save such a text, yet a text of line breaks is
// theirs to hand over.
bool isBlankOfSpacesAndTabs(const QString &text);

} // namespace quillora
