#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillora::ml {

// A small file of a model folder (its JSON) read whole, byte for byte; nothing when
// it cannot be opened.
std::optional<std::string> readTextFile(const std::filesystem::path &path);

} // namespace quillora::ml
