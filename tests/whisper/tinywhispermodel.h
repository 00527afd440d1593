#pragma once

#include <ml/dtype.h>

#include <string>

namespace quillora::test {

// A random-weight Whisper checkpoint in the model hub's layout: real tensor
// names, real token-id layout (51865 or, for the large-v3 family, 51866 ids),
// toy widths, so every decoding rule that depends on ids sees the real ones.
struct TinyWhisperSpec {
    int dModel = 32;
    int heads = 2;
    int encoderLayers = 2;
    int decoderLayers = 2;
    int ffn = 64;
    int melBins = 80;
    bool largeV3Vocabulary = false;
    ml::DType dtype = ml::DType::F32;
    unsigned seed = 7;
    bool vocabAsVocabJson = false; // write vocab.json + merges.txt + added_tokens.json instead of tokenizer.json
    // The encoder's attention output projections all zero: no position sees another, so
    // each position's output depends on its own frames alone.
    bool encoderAttentionMuted = false;
};

// Writes config.json, generation_config.json, the tokenizer and model.safetensors into `folder`.
bool writeTinyWhisperModel(const std::string &folder, const TinyWhisperSpec &spec = {});

// The tokenizer.json text alone: 256 byte tokens, a few merges ("he", "ll",
// " he", "hell", "hello", " hello", " world"…), filler up to the 50257 text
// ids, then the control, language and timestamp tokens.
std::string tinyTokenizerJson(bool largeV3Vocabulary);

// Token ids of the filler entries that stand for plain words, for building token sequences.
int tinyWordToken(int n);

} // namespace quillora::test
