#pragma once

#include <string>

namespace quillora {

// The modules of a Llama / Qwen 2 checkpoint. The forward pass names weights
// only through this table, so the Hugging Face layout lives in one place.
enum class ModelTensor {
    Embedding,
    FinalNorm,
    OutputHead,
    InputNorm,
    PostAttentionNorm,
    Query,
    Key,
    Value,
    AttentionOutput,
    Gate,
    Up,
    Down,
};

// The module path ("model.layers.3.self_attn.q_proj"); tensors add ".weight",
// ".scales", ".biases" or ".bias". `layer` is ignored for model-wide modules.
inline std::string modulePath(ModelTensor tensor, int layer = 0)
{
    const std::string prefix = "model.layers." + std::to_string(layer) + ".";
    switch (tensor) {
    case ModelTensor::Embedding:
        return "model.embed_tokens";
    case ModelTensor::FinalNorm:
        return "model.norm";
    case ModelTensor::OutputHead:
        return "lm_head";
    case ModelTensor::InputNorm:
        return prefix + "input_layernorm";
    case ModelTensor::PostAttentionNorm:
        return prefix + "post_attention_layernorm";
    case ModelTensor::Query:
        return prefix + "self_attn.q_proj";
    case ModelTensor::Key:
        return prefix + "self_attn.k_proj";
    case ModelTensor::Value:
        return prefix + "self_attn.v_proj";
    case ModelTensor::AttentionOutput:
        return prefix + "self_attn.o_proj";
    case ModelTensor::Gate:
        return prefix + "mlp.gate_proj";
    case ModelTensor::Up:
        return prefix + "mlp.up_proj";
    case ModelTensor::Down:
        return prefix + "mlp.down_proj";
    }
    return {};
}

} // namespace quillora
