#pragma once

#include "store/livequote.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace quillora {

// A quote as it is copied for citing, three lines with no line feed at the end:
//   "<text>"
//   — <stream title>, captured <short date, medium time>
//   Source: <address>
// The text goes between straight double quotes unchanged, quotes of its own included.
QString quoteCopyText(const LiveQuote &quote, const QLocale &locale = QLocale());

// The copy texts of `quotes` in the order given (the monitor's: oldest first), with a
// line "---" between blank lines after each but the last.
QString copyAllText(const std::vector<LiveQuote> &quotes, const QLocale &locale = QLocale());

} // namespace quillora
