#pragma once

#include <string>

namespace quillora {

// Why a local language model could not be loaded or could not answer, in words a
// user can read. The kind lets callers tell a damaged download from a model the
// runtime does not support.
struct LlmError {
    enum class Kind {
        MissingFile,          // a file the model folder must hold is not there
        InvalidConfig,        // config.json is unreadable or lacks a needed value
        UnsupportedModel,     // an architecture or quantisation this runtime does not run
        InvalidWeights,       // a weight file is damaged or a tensor has the wrong shape
        InvalidTokenizer,     // tokenizer.json is unreadable or inconsistent
        PromptTooLong,        // the prompt leaves no room in the model's context
        Cancelled,            // the caller asked to stop
    };

    Kind kind = Kind::InvalidConfig;
    std::string message;

    const std::string &description() const { return message; }
};

} // namespace quillora
