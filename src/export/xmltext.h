#pragma once

#include <QString>

namespace quillora {

// Text for an XML attribute or element: "&", "<", ">" and the double quote
// escaped, and every character XML 1.0 cannot carry even escaped (C0 controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired
// surrogates) made U+FFFD, so one stray character cannot make a whole file
// unreadable. Apostrophes stay.
QString xmlEscaped(const QString &text);

} // namespace quillora
