/*
 * Maps tensor enums to the names a Whisper checkpoint stores them under. Two constant tables pair
 * enum values with strings, and the two tensorName overloads scan them from the top. One overload
 * returns a whole-model name as it stands; the other builds a stack and layer prefix and adds a
 * suffix from the second table. An enum value without a row gives an empty string, not an error,
 * so a new value in the header needs a row here too.
 */
#include "whisper/whispertensors.h"

#include <utility>

namespace quillora::whisper {

namespace {

constexpr std::pair<ModelTensor, const char *> kModelTensors[] = {
    {ModelTensor::Conv1Weight, "model.encoder.conv1.weight"},
    {ModelTensor::Conv1Bias, "model.encoder.conv1.bias"},
    {ModelTensor::Conv2Weight, "model.encoder.conv2.weight"},
    {ModelTensor::Conv2Bias, "model.encoder.conv2.bias"},
    {ModelTensor::EncoderPositions, "model.encoder.embed_positions.weight"},
    {ModelTensor::EncoderNormWeight, "model.encoder.layer_norm.weight"},
    {ModelTensor::EncoderNormBias, "model.encoder.layer_norm.bias"},
    {ModelTensor::TokenEmbedding, "model.decoder.embed_tokens.weight"},
    {ModelTensor::DecoderPositions, "model.decoder.embed_positions.weight"},
    {ModelTensor::DecoderNormWeight, "model.decoder.layer_norm.weight"},
    {ModelTensor::DecoderNormBias, "model.decoder.layer_norm.bias"},
};

// Suffixes only, because the same layer layout repeats through a stack. The lookup does not check
// that a stack has the tensor asked for: Stack::Encoder with a Cross value still yields a name.
constexpr std::pair<LayerTensor, const char *> kLayerTensors[] = {
    {LayerTensor::SelfQWeight, "self_attn.q_proj.weight"},
    {LayerTensor::SelfQBias, "self_attn.q_proj.bias"},
    {LayerTensor::SelfKWeight, "self_attn.k_proj.weight"},
    {LayerTensor::SelfVWeight, "self_attn.v_proj.weight"},
    {LayerTensor::SelfVBias, "self_attn.v_proj.bias"},
    {LayerTensor::SelfOutWeight, "self_attn.out_proj.weight"},
    {LayerTensor::SelfOutBias, "self_attn.out_proj.bias"},
    {LayerTensor::SelfNormWeight, "self_attn_layer_norm.weight"},
    {LayerTensor::SelfNormBias, "self_attn_layer_norm.bias"},
    {LayerTensor::CrossQWeight, "encoder_attn.q_proj.weight"},
    {LayerTensor::CrossQBias, "encoder_attn.q_proj.bias"},
    {LayerTensor::CrossKWeight, "encoder_attn.k_proj.weight"},
    {LayerTensor::CrossVWeight, "encoder_attn.v_proj.weight"},
    {LayerTensor::CrossVBias, "encoder_attn.v_proj.bias"},
    {LayerTensor::CrossOutWeight, "encoder_attn.out_proj.weight"},
    {LayerTensor::CrossOutBias, "encoder_attn.out_proj.bias"},
    {LayerTensor::CrossNormWeight, "encoder_attn_layer_norm.weight"},
    {LayerTensor::CrossNormBias, "encoder_attn_layer_norm.bias"},
    {LayerTensor::Fc1Weight, "fc1.weight"},
    {LayerTensor::Fc1Bias, "fc1.bias"},
    {LayerTensor::Fc2Weight, "fc2.weight"},
    {LayerTensor::Fc2Bias, "fc2.bias"},
    {LayerTensor::FinalNormWeight, "final_layer_norm.weight"},
    {LayerTensor::FinalNormBias, "final_layer_norm.bias"},
};

} // namespace

std::string tensorName(ModelTensor tensor)
{
    for (const auto &[key, name] : kModelTensors)
        if (key == tensor)
            return name;
    return {};
}

std::string tensorName(Stack stack, int layer, LayerTensor tensor)
{
    // Decoder, layer 3 and Fc1Bias build up to "model.decoder.layers.3.fc1.bias". The layer number
    // goes in without a range check.
    std::string name = stack == Stack::Encoder ? "model.encoder.layers." : "model.decoder.layers.";
    name += std::to_string(layer) + ".";
    for (const auto &[key, suffix] : kLayerTensors)
        if (key == tensor)
            return name + suffix;
    // The prefix built so far is dropped, so an unknown value gives an empty string and not half a
    // name.
    return {};
}

} // namespace quillora::whisper
