#pragma once

#include <string>

namespace quillora::ml {

// Why a weight file, a tensor or a model could not be used, in words a user can read.
struct MlError {
    std::string message;

    const std::string &description() const { return message; }
};

} // namespace quillora::ml
