/*
 * Reads a Whisper checkpoint's sizes and suppressed tokens from JSON and refuses configurations
 * the model could not be built from. Loading a folder fetches the two texts and passes them to the
 * parser, which collects the sizes first and checks them together afterwards. The generation
 * settings are optional, and their absence leaves the suppression list unset.
 */
#include "whisper/whisperconfig.h"

#include "ml/textfile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace quillora::whisper {

namespace {

// Keeps "no list" apart from "empty list": a missing key or a value that is not an array gives
// nullopt, while [] gives an empty vector, which counts as present. Elements that are not integers
// are skipped.
std::optional<std::vector<int>> intList(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array())
        return std::nullopt;
    std::vector<int> values;
    for (const auto &v : *it)
        if (v.is_number_integer())
            values.push_back(v.get<int>());
    return values;
}

} // namespace

Result<WhisperConfig, ml::MlError> WhisperConfig::parse(const std::string &configJson, const std::string &generationJson)
{
    WhisperConfig config;
    try {
        const auto json = nlohmann::json::parse(configJson);
        // A missing key yields the fallback. A value that is not an integer, such as 384.0 or
        // "384", or one above 1048576 yields -1, which the size check further down rejects.
        const auto positive = [&](const char *key, int fallback) -> int {
            const auto it = json.find(key);
            if (it == json.end())
                return fallback;
            // Read wide, so a size past INT_MAX is refused below instead of cut into range.
            if (!it->is_number_integer() || it->get<int64_t>() > (1 << 20))
                return -1;
            return int(it->get<int64_t>());
        };
        // A fallback of 0 makes a key mandatory, since the size check refuses 0. The encoder's
        // heads and feed-forward width must be read before the decoder's, which default to them: 6
        // encoder heads and no decoder key give 6 decoder heads.
        config.dModel = positive("d_model", 0);
        config.encoderLayers = positive("encoder_layers", 0);
        config.decoderLayers = positive("decoder_layers", 0);
        config.encoderHeads = positive("encoder_attention_heads", 0);
        config.decoderHeads = positive("decoder_attention_heads", config.encoderHeads);
        config.encoderFfn = positive("encoder_ffn_dim", 0);
        config.decoderFfn = positive("decoder_ffn_dim", config.encoderFfn);
        config.numMelBins = positive("num_mel_bins", 80);
        config.vocabSize = positive("vocab_size", 0);
        config.maxSourcePositions = positive("max_source_positions", 1500);
        config.maxTargetPositions = positive("max_target_positions", 448);
        // An absent model_type passes as Whisper. If the JSON is not an object, value() throws
        // here and the catch block reports it.
        if (json.value("model_type", std::string("whisper")) != "whisper")
            return Failure{ml::MlError{"config.json does not describe a Whisper model"}};
        const auto activation = json.value("activation_function", std::string("gelu"));
        if (activation != "gelu")
            return Failure{ml::MlError{"Unsupported activation " + activation + " in config.json"}};
    } catch (const nlohmann::json::exception &) {
        return Failure{ml::MlError{"config.json is not a valid model configuration"}};
    }
    const int sizes[] = {config.dModel, config.encoderLayers, config.decoderLayers, config.encoderHeads,
                         config.decoderHeads, config.encoderFfn, config.decoderFfn, config.numMelBins,
                         config.vocabSize, config.maxSourcePositions, config.maxTargetPositions};
    // This has to precede the head check, which divides by both head counts and must not meet a
    // zero.
    for (int size : sizes)
        if (size <= 0 || size > (1 << 20))
            return Failure{ml::MlError{"config.json has a missing or impossible model size"}};
    // Both stacks must also share one head width. A width of 384 with 6 encoder and 8 decoder
    // heads divides evenly both times, but gives 64 and 48 and is refused.
    if (config.dModel % config.encoderHeads != 0 || config.dModel % config.decoderHeads != 0 ||
        config.dModel / config.encoderHeads != config.dModel / config.decoderHeads)
        return Failure{ml::MlError{"config.json has a width that its attention heads do not divide"}};

    if (!generationJson.empty()) {
        try {
            const auto json = nlohmann::json::parse(generationJson);
            config.suppressTokens = intList(json, "suppress_tokens");
        } catch (const nlohmann::json::exception &) {
            return Failure{ml::MlError{"generation_config.json is not valid JSON"}};
        }
    }
    return config;
}

Result<WhisperConfig, ml::MlError> WhisperConfig::loadFolder(const std::string &folder)
{
    const auto config = ml::readTextFile(std::filesystem::path(folder) / "config.json");
    if (!config)
        return Failure{ml::MlError{"The model folder " + folder + " has no config.json"}};
    // A missing generation file becomes an empty string, which parse() skips instead of reporting
    // as bad JSON.
    const auto generation = ml::readTextFile(std::filesystem::path(folder) / "generation_config.json");
    return parse(*config, generation.value_or(std::string()));
}

} // namespace quillora::whisper
