#pragma once

#include "whisper/melfrontend.h"
#include "whisper/tokenizer.h"
#include "whisper/whisperconfig.h"

#include <ml/kernels/poolgemm.h>
#include <ml/mlerror.h>
#include <ml/tensor.h>

#include <base/result.h>

#include <memory>
#include <string>
#include <vector>

namespace quillora::whisper {

// The decoder's self-attention keeps its three input projections stacked as
// one [3d, d] matrix (q, k, v rows; k's bias zero), so one product serves all three.
struct AttentionWeights {
    ml::Tensor qkv, qkvBias;
    ml::Tensor out, outBias;
    ml::Tensor normWeight, normBias;  // the pre-attention layer norm
};

// Cross-attention: a step's queries, and the keys and values projected from
// the encoder output once per window, 1500 rows at a time, so those two are
// held stacked for ml::linearOnPool ([2d, d], k's bias zero).
struct CrossAttentionWeights {
    ml::Tensor q, qBias;              // [d, d], [d]
    ml::PoolWeights kv;
    ml::Tensor kvBias;                // [2d], F32
    ml::Tensor out, outBias;
    ml::Tensor normWeight, normBias;  // the pre-attention layer norm
};

struct MlpWeights {
    ml::Tensor fc1, fc2;             // [F, d] and [d, F]
    ml::Tensor fc1Bias, fc2Bias;     // F32
    ml::Tensor normWeight, normBias; // the pre-MLP layer norm
};

// The encoder's matrices run only through ml::linearOnPool, many rows at a
// time: they are held in its kernel's panel order.
struct EncoderAttentionWeights {
    ml::PoolWeights qkv, out;        // [3d, d] (q, k, v rows stacked) and [d, d]
    ml::Tensor qkvBias, outBias;     // F32; k's bias zero
    ml::Tensor normWeight, normBias; // the pre-attention layer norm
};

struct EncoderMlpWeights {
    ml::PoolWeights fc1, fc2;        // [F, d] and [d, F]
    ml::Tensor fc1Bias, fc2Bias;     // F32
    ml::Tensor normWeight, normBias; // the pre-MLP layer norm
};

struct EncoderLayerWeights {
    EncoderAttentionWeights selfAttention;
    EncoderMlpWeights mlp;
};

struct DecoderLayerWeights {
    AttentionWeights selfAttention;
    CrossAttentionWeights crossAttention;
    MlpWeights mlp;
};

// How matrices are kept in memory. Vectors (biases, norms) are always F32.
enum class MatrixPrecision {
    Half,   // F16: half the memory and half the bytes a decoder step reads
    Stored, // as the file holds them (F32, F16 or BF16)
};

// One loaded Whisper checkpoint: immutable after load and shared by every
// session, so several transcriptions run on one copy of the weights.
class WhisperModel {
public:
    // Loads config.json, generation_config.json, the tokenizer files and the
    // safetensors weights of `folder`, checking every tensor's name and shape.
    static Result<std::shared_ptr<const WhisperModel>, ml::MlError>
    loadFolder(const std::string &folder, MatrixPrecision precision = MatrixPrecision::Half);

    const WhisperConfig &config() const { return m_config; }
    const Tokenizer &tokenizer() const { return m_tokenizer; }
    const MelFrontEnd &melFrontEnd() const { return m_mel; }

    ml::PoolWeights conv1;       // conv1 as a [d, mel·3] matrix
    ml::PoolWeights conv2;       // conv2 as a [d, d·3] matrix
    ml::Tensor conv1Bias, conv2Bias;
    ml::Tensor encoderPositions; // [sources, d], F32
    std::vector<EncoderLayerWeights> encoderLayers;
    ml::Tensor encoderNormWeight, encoderNormBias;
    ml::Tensor tokenEmbedding;   // [vocab, d]; also the output projection
    ml::Tensor decoderPositions; // [targets, d], F32
    std::vector<DecoderLayerWeights> decoderLayers;
    ml::Tensor decoderNormWeight, decoderNormBias;

    // Bytes held by all weights.
    size_t weightBytes() const;

private:
    WhisperModel(WhisperConfig config, Tokenizer tokenizer);

    WhisperConfig m_config;
    Tokenizer m_tokenizer;
    MelFrontEnd m_mel;
};

} // namespace quillora::whisper
