#pragma once

#include "llm/llmerror.h"

#include <base/result.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

// The decoder-only families this runtime runs. Both share one layer graph; they
// differ in biases, RoPE scaling, tokenizer and chat template.
enum class ModelFamily {
    Llama, // Llama 3.x: no biases, llama3 RoPE scaling, tied embedding in the small models
    Qwen2, // Qwen 2.5: q/k/v biases, plain RoPE, NFC-normalised tokenizer
};

// Group-wise affine quantisation of one module: `bits`-bit codes, one scale and
// one bias per `groupSize` consecutive inputs.
struct QuantizationSpec {
    int groupSize = 64;
    int bits = 4;
};

// The llama3 frequency-dependent RoPE scaling.
struct Llama3RopeScaling {
    double factor = 1.0;
    double lowFreqFactor = 1.0;
    double highFreqFactor = 4.0;
    double originalMaxPositions = 8192.0;
};

// Hyper-parameters and quantisation of a model folder's config.json.
struct LlmConfig {
    ModelFamily family = ModelFamily::Llama;
    int hiddenSize = 0;
    int intermediateSize = 0;
    int layers = 0;
    int heads = 0;
    int kvHeads = 0;
    int headDim = 0;
    int vocabSize = 0;
    int maxPositions = 0;
    double rmsNormEps = 1e-5;
    double ropeTheta = 10000.0;
    std::optional<Llama3RopeScaling> llama3Scaling;
    bool tieWordEmbeddings = false;
    bool qkvBias = false;
    bool outputBias = false;
    std::vector<int> eosTokenIds;

    // Absent for a float model. Overrides are keyed by module path
    // ("model.layers.3.mlp.down_proj"); an empty override keeps that module in float.
    std::optional<QuantizationSpec> quantization;
    std::map<std::string, std::optional<QuantizationSpec>> moduleQuantization;

    // The quantisation that applies to `modulePath`, after any override.
    std::optional<QuantizationSpec> quantizationFor(const std::string &modulePath) const;
};

Result<LlmConfig, LlmError> parseLlmConfig(const std::string &jsonText);
// Reads "config.json" in `folder`, and the eos ids of "generation_config.json" when present.
Result<LlmConfig, LlmError> loadLlmConfig(const std::string &folder);

} // namespace quillora
