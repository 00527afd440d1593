#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quillora {

// The image as PNG bytes, written without options; none for a null image or when the
// writer fails. Costs about a second for a 4K frame: call it off the GUI thread.
std::optional<QByteArray> encodePng(const QImage &image);

} // namespace quillora
