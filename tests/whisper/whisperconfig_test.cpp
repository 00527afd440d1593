/*
 * Checks that the model configuration is refused when its width and head counts cannot give a
 * whole, positive size per head. Each case spoils one aspect of a small valid configuration and
 * expects an error that names config.json.
 */
#include <whisper/whisperconfig.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace quillora::test {
namespace {

using whisper::WhisperConfig;

nlohmann::json tinyConfig()
{
    // Width 64 over 4 heads gives 16 per head, so the unspoiled configuration is valid.
    return {{"model_type", "whisper"},      {"d_model", 64},         {"encoder_layers", 2},
            {"decoder_layers", 2},          {"encoder_attention_heads", 4}, {"decoder_attention_heads", 4},
            {"encoder_ffn_dim", 256},       {"decoder_ffn_dim", 256}, {"num_mel_bins", 80},
            {"vocab_size", 51865}};
}

TEST(WhisperConfigTest, SizesThatGiveNoWholePositiveHeadAreRefused)
{
    // Without this baseline the refusals below could come from some other fault in the
    // configuration.
    ASSERT_TRUE(WhisperConfig::parse(tinyConfig().dump(), "").ok());
    struct Case {
        const char *name;
        std::function<void(nlohmann::json &)> spoil;
    };
    // 64 / 128 would round down to 0 and 66 / 4 leaves a remainder of 2. The head count 2^32 + 4
    // would pass as a valid 4 if cut to int.
    const Case cases[] = {
        {"more heads than width", [](nlohmann::json &j) { j["encoder_attention_heads"] = 128; j["decoder_attention_heads"] = 128; }},
        {"width the heads do not divide", [](nlohmann::json &j) { j["d_model"] = 66; }},
        {"zero heads", [](nlohmann::json &j) { j["decoder_attention_heads"] = 0; }},
        // 2^32 + 64 would read as 64 if cut to int.
        {"width past INT_MAX", [](nlohmann::json &j) { j["d_model"] = (int64_t(1) << 32) + 64; }},
        {"heads past INT_MAX", [](nlohmann::json &j) { j["encoder_attention_heads"] = (int64_t(1) << 32) + 4; }},
        {"fractional width", [](nlohmann::json &j) { j["d_model"] = 64.5; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json spoiled = tinyConfig();
        c.spoil(spoiled);
        const auto config = WhisperConfig::parse(spoiled.dump(), "");
        ASSERT_FALSE(config.ok());
        EXPECT_NE(config.error().message.find("config.json"), std::string::npos) << config.error().message;
    }
}

} // namespace
} // namespace quillora::test
