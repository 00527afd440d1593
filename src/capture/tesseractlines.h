#pragma once

#include <QStringList>

namespace tesseract {
class ResultIterator;
}

namespace quillora {

// The lines of a recognised page in reading order, without their line breaks.
// Blank lines and lines read with less confidence than `minimumConfidence` (0 to
// 100) are left out. The LSTM engine often runs a formula together ("2x-y=0"
// for "2x - y = 0"), so a space is put back beside an operator sign wherever the
// page shows a gap there.
QStringList readTextLines(tesseract::ResultIterator &page, float minimumConfidence);

} // namespace quillora
