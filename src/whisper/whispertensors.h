#pragma once

#include <string>

namespace quillora::whisper {

// Every tensor the forward pass reads, named as the model hub's Whisper
// checkpoints name them. Code refers to tensors through these enums only.
enum class ModelTensor {
    Conv1Weight,
    Conv1Bias,
    Conv2Weight,
    Conv2Bias,
    EncoderPositions,
    EncoderNormWeight,
    EncoderNormBias,
    TokenEmbedding,
    DecoderPositions,
    DecoderNormWeight,
    DecoderNormBias,
};

enum class Stack { Encoder, Decoder };

enum class LayerTensor {
    SelfQWeight,
    SelfQBias,
    SelfKWeight, // keys have no bias in Whisper
    SelfVWeight,
    SelfVBias,
    SelfOutWeight,
    SelfOutBias,
    SelfNormWeight,
    SelfNormBias,
    CrossQWeight,
    CrossQBias,
    CrossKWeight,
    CrossVWeight,
    CrossVBias,
    CrossOutWeight,
    CrossOutBias,
    CrossNormWeight,
    CrossNormBias,
    Fc1Weight,
    Fc1Bias,
    Fc2Weight,
    Fc2Bias,
    FinalNormWeight,
    FinalNormBias,
};

std::string tensorName(ModelTensor tensor);
std::string tensorName(Stack stack, int layer, LayerTensor tensor);

} // namespace quillora::whisper
