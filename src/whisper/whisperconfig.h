#pragma once

#include <ml/mlerror.h>

#include <base/result.h>

#include <optional>
#include <string>
#include <vector>

namespace quillora::whisper {

// The hyper-parameters of one Whisper checkpoint, read from the model folder's
// "config.json", and the decoding defaults of its "generation_config.json".
struct WhisperConfig {
    int dModel = 0;
    int encoderLayers = 0;
    int decoderLayers = 0;
    int encoderHeads = 0;
    int decoderHeads = 0;
    int encoderFfn = 0;
    int decoderFfn = 0;
    int numMelBins = 80;
    int vocabSize = 0;
    int maxSourcePositions = 1500;
    int maxTargetPositions = 448;

    // generation_config.json's suppressed tokens when present; none means "derive from the tokenizer".
    // (Its other decoding defaults are not read: callers' options decide them.)
    std::optional<std::vector<int>> suppressTokens;

    static Result<WhisperConfig, ml::MlError> loadFolder(const std::string &folder);
    // Parses the two files' texts; generationJson may be empty.
    static Result<WhisperConfig, ml::MlError> parse(const std::string &configJson, const std::string &generationJson);
};

// The epsilon of every layer norm in Whisper's encoder and decoder.
constexpr float kLayerNormEpsilon = 1e-5f;

} // namespace quillora::whisper
