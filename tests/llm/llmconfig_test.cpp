/*
 * Parses two model configurations from JSON text and checks the fields read from them, then feeds
 * damaged variants and checks how they are refused. The Llama text covers a list of stop tokens,
 * rope scaling and per-module quantization; the Qwen text covers the values that have to be
 * derived or defaulted. The refusal cases are made by editing the Qwen text, so its exact spelling
 * and spacing matter to them.
 */
#include <llm/llmconfig.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Llama-3.2-1B-Instruct-4bit's config.json as MLX writes it (newer converters
// repeat the quantisation block), with one module override added.
constexpr const char *kLlama1B = R"({
  "architectures": ["LlamaForCausalLM"], "attention_bias": false, "bos_token_id": 128000,
  "eos_token_id": [128001, 128008, 128009], "head_dim": 64, "hidden_act": "silu", "hidden_size": 2048,
  "intermediate_size": 8192, "max_position_embeddings": 131072, "mlp_bias": false, "model_type": "llama",
  "num_attention_heads": 32, "num_hidden_layers": 16, "num_key_value_heads": 8,
  "quantization": {"group_size": 64, "bits": 4, "model.layers.3.mlp.down_proj": {"group_size": 32, "bits": 8},
                   "model.layers.0.self_attn.q_proj": false},
  "quantization_config": {"group_size": 64, "bits": 4},
  "rms_norm_eps": 1e-05,
  "rope_scaling": {"factor": 32.0, "high_freq_factor": 4.0, "low_freq_factor": 1.0,
                   "original_max_position_embeddings": 8192, "rope_type": "llama3"},
  "rope_theta": 500000.0, "tie_word_embeddings": true, "torch_dtype": "bfloat16", "vocab_size": 128256
})";

// Unlike the Llama text, this has a single stop token, a null rope_scaling, and neither head_dim
// nor bias keys.
constexpr const char *kQwen7B = R"({
  "architectures": ["Qwen2ForCausalLM"], "bos_token_id": 151643, "eos_token_id": 151645, "hidden_act": "silu",
  "hidden_size": 3584, "intermediate_size": 18944, "max_position_embeddings": 32768, "model_type": "qwen2",
  "num_attention_heads": 28, "num_hidden_layers": 28, "num_key_value_heads": 4,
  "quantization": {"group_size": 64, "bits": 4}, "rms_norm_eps": 1e-06, "rope_scaling": null,
  "rope_theta": 1000000.0, "sliding_window": 131072, "tie_word_embeddings": false, "use_sliding_window": false,
  "vocab_size": 152064
})";

TEST(LlmConfig, readsLlama32)
{
    auto config = parseLlmConfig(kLlama1B);
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->family, ModelFamily::Llama);
    EXPECT_EQ(config->hiddenSize, 2048);
    EXPECT_EQ(config->intermediateSize, 8192);
    EXPECT_EQ(config->layers, 16);
    EXPECT_EQ(config->heads, 32);
    EXPECT_EQ(config->kvHeads, 8);
    EXPECT_EQ(config->headDim, 64);
    EXPECT_EQ(config->vocabSize, 128256);
    EXPECT_DOUBLE_EQ(config->rmsNormEps, 1e-5);
    EXPECT_DOUBLE_EQ(config->ropeTheta, 500000.0);
    // Asserted, not just expected, because the next lines dereference the optional.
    ASSERT_TRUE(config->llama3Scaling.has_value());
    EXPECT_DOUBLE_EQ(config->llama3Scaling->factor, 32.0);
    EXPECT_DOUBLE_EQ(config->llama3Scaling->originalMaxPositions, 8192.0);
    EXPECT_TRUE(config->tieWordEmbeddings);
    EXPECT_FALSE(config->qkvBias);
    EXPECT_EQ(config->eosTokenIds, (std::vector<int>{128001, 128008, 128009}));

    ASSERT_TRUE(config->quantization.has_value());
    // Layer 1 has no entry of its own, so the general setting of 64 and 4 applies.
    const auto plain = config->quantizationFor("model.layers.1.mlp.down_proj");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->groupSize, 64);
    EXPECT_EQ(plain->bits, 4);
    // Overrides are looked up by the full module path, so layer 3 gets 32 and 8 while the same
    // projection in layer 1 keeps the general values.
    const auto overridden = config->quantizationFor("model.layers.3.mlp.down_proj");
    ASSERT_TRUE(overridden.has_value());
    EXPECT_EQ(overridden->groupSize, 32);
    EXPECT_EQ(overridden->bits, 8);
    // An entry of false means the module is not quantized at all. It must give an empty result and
    // not fall back to the general setting.
    EXPECT_FALSE(config->quantizationFor("model.layers.0.self_attn.q_proj").has_value());
}

TEST(LlmConfig, readsQwen25)
{
    auto config = parseLlmConfig(kQwen7B);
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->family, ModelFamily::Qwen2);
    EXPECT_EQ(config->headDim, 128); // 3584 / 28, no head_dim key
    EXPECT_EQ(config->kvHeads, 4);
    // A null rope_scaling counts as no scaling, not as an error.
    EXPECT_FALSE(config->llama3Scaling.has_value());
    EXPECT_FALSE(config->tieWordEmbeddings);
    // The text has no bias key, so the bias on q, k and v, and its absence on the output, follow
    // from the model type.
    EXPECT_TRUE(config->qkvBias);
    EXPECT_FALSE(config->outputBias);
    // A lone number is accepted where Llama has a list and becomes a list of one.
    EXPECT_EQ(config->eosTokenIds, std::vector<int>{151645});
    EXPECT_DOUBLE_EQ(config->rmsNormEps, 1e-6);
}

TEST(LlmConfig, rejectsWhatItCannotRun)
{
    struct Case {
        const char *name;
        std::string text;
        LlmError::Kind kind;
        // Text the error message must contain, so that it names the offending key or value.
        const char *mentions;
    };
    const std::string base = kQwen7B;
    // Returns a copy of the Qwen text with the first match replaced. The searched text must occur
    // exactly as written: otherwise find gives npos and replace throws.
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = base;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // UnsupportedModel is for well-formed settings that cannot be run, InvalidConfig for missing,
    // contradictory or malformed ones. The head cases work out as follows: 28 heads over 5
    // key/value heads leave 3; 3584 / 7168 is 0 in integers although 7168 is a multiple of 4, so
    // only the head size check can catch it; 3586 / 28 is 128 with 2 left over.
    const Case cases[] = {
        {"unknown architecture", replaced("\"qwen2\"", "\"mamba\""), LlmError::Kind::UnsupportedModel, "mamba"},
        {"three bits", replaced("\"bits\": 4", "\"bits\": 3"), LlmError::Kind::UnsupportedModel, "3 bits"},
        {"group size 48", replaced("\"group_size\": 64", "\"group_size\": 48"), LlmError::Kind::UnsupportedModel,
         "48"},
        {"missing hidden size", replaced("\"hidden_size\": 3584,", ""), LlmError::Kind::InvalidConfig, "hidden_size"},
        {"negative layers", replaced("\"num_hidden_layers\": 28", "\"num_hidden_layers\": -2"),
         LlmError::Kind::InvalidConfig, "num_hidden_layers"},
        {"heads not a multiple of kv heads", replaced("\"num_key_value_heads\": 4", "\"num_key_value_heads\": 5"),
         LlmError::Kind::InvalidConfig, "key/value"},
        {"more heads than hidden size (head size 0)",
         replaced("\"num_attention_heads\": 28", "\"num_attention_heads\": 7168"), LlmError::Kind::InvalidConfig,
         "do not divide"},
        {"hidden size the heads do not divide", replaced("\"hidden_size\": 3584", "\"hidden_size\": 3586"),
         LlmError::Kind::InvalidConfig, "do not divide"},
        {"yarn rope", replaced("\"rope_scaling\": null", "\"rope_scaling\": {\"type\": \"yarn\", \"factor\": 4}"),
         LlmError::Kind::UnsupportedModel, "yarn"},
        {"not JSON", base.substr(0, 40), LlmError::Kind::InvalidConfig, "JSON"},
        {"wrong value type", replaced("\"model_type\": \"qwen2\"", "\"model_type\": 7"),
         LlmError::Kind::InvalidConfig, "shape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto config = parseLlmConfig(c.text);
        // The error is read below, so a text that parses ends the test here, and later cases do
        // not run.
        ASSERT_FALSE(config.ok());
        EXPECT_EQ(config.error().kind, c.kind);
        EXPECT_NE(config.error().message.find(c.mentions), std::string::npos) << config.error().message;
    }
}

} // namespace
} // namespace quillora
