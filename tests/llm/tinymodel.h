#pragma once

#include <llm/llmconfig.h>
#include <ml/dtype.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillora::test {

// One tensor to write into a safetensors file.
struct StoredTensor {
    std::string name;
    ml::DType dtype;
    std::vector<int64_t> shape;
    std::vector<uint8_t> bytes;
};

// Writes `tensors` as a safetensors file with MLX's metadata.
void writeSafetensors(const std::string &path, const std::vector<StoredTensor> &tensors);

// The shape of a tiny random-weight model written in the real MLX layout: the
// Hugging Face tensor names, packed 4-bit weights with per-group scales and
// biases, config.json and a small byte-level tokenizer.json with the family's
// special tokens.
struct TinyModelSpec {
    ModelFamily family = ModelFamily::Llama;
    int hidden = 64;
    int intermediate = 128;
    int layers = 2;
    int heads = 4;
    int kvHeads = 2;
    int headDim = 16;
    int groupSize = 64;
    ml::DType scaleType = ml::DType::F16;
    bool tied = true;
    int shards = 1;      // more than one writes model-0000k-of-0000n files and the index
    int paddingRows = 3; // embedding rows past the tokenizer's last id
    uint32_t seed = 1;
    // Module paths left in float (a `false` override in config.json).
    std::vector<std::string> floatModules;
};

// Writes the model into `folder` (created) and returns the vocabulary size.
int writeTinyModel(const std::string &folder, const TinyModelSpec &spec);

// A tokenizer.json for `family` over the 256 byte tokens, a few merges and the
// family's special tokens; `ids` receives the number of ids it defines.
std::string tinyTokenizerJson(ModelFamily family, int *ids = nullptr);

// The Llama 3 and Qwen 2 pre-tokenizer patterns as their tokenizer.json files hold them.
extern const char *const kLlama3Pattern;
extern const char *const kQwen2Pattern;

} // namespace quillora::test
