#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace quillora {

// A size on disk as the Storage section shows it, in powers of 1000: "Zero KB",
// "1 byte", "<n> bytes" below 1000, whole KB, then MB, GB and TB with one decimal
// in `locale`. The unit is chosen after rounding, so 999,999 bytes read "1.0 MB".
QString formatByteCount(std::int64_t bytes, const QLocale &locale = QLocale());

} // namespace quillora
