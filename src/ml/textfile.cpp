/*
 * Copies the whole stream buffer into a string; an empty file gives an empty string, not nullopt.
 */
#include "ml/textfile.h"

#include <fstream>
#include <sstream>

namespace quillora::ml {

std::optional<std::string> readTextFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace quillora::ml
