#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>

// Reading a manifest's JSON text within PackLimits, from a stream that may be
// hostile. The text is read twice: a first pass checks every limit without
// building anything, so a refused manifest costs about one token's length of
// memory; only a manifest that passes is then built as a document, under the same
// limits, in case the text changed in between.
namespace quillora::QuilloraPack {

// Gives the text piece by piece: the count of bytes read into `buffer`, 0 at the
// end, -1 when the text cannot be read.
using TextReader = std::function<qint64(char *buffer, qint64 size)>;
// A fresh reader at the start of the text, once per pass; an empty function when
// the text cannot be opened.
using TextOpener = std::function<TextReader()>;

// The document, or nothing when the text is not JSON, cannot be read or passes a limit.
std::optional<nlohmann::json> parseWithinLimits(const TextOpener &open);

// Whether `text` is JSON within the limits: what the writer checks before it
// writes a manifest, so it never writes one that no reader takes.
bool isWithinLimits(std::string_view text);

} // namespace quillora::QuilloraPack
