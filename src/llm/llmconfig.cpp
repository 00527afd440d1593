/*
 * Turns a model folder's JSON settings into an LlmConfig, or into an LlmError with a message for
 * the user. loadLlmConfig reads the text and hands it to parseLlmConfig, which parses it and lets
 * parseObject check and fill the fields. The first problem found ends the parse, so a caller gets
 * either a complete config or one error. Small helpers split the keys into required ones, which
 * fail when missing or malformed, and optional ones, which fall back to a default. Stop ids from
 * generation_config.json are added last, once the main config has been accepted.
 */
#include "llm/llmconfig.h"

#include "ml/textfile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace quillora {

namespace {

using nlohmann::json;

// `why` continues the sentence "The model's config.json ..." and gets its full stop here, so
// callers pass a verb phrase without one.
Failure<LlmError> configError(const std::string &why)
{
    return Failure{LlmError{LlmError::Kind::InvalidConfig, "The model's config.json " + why + "."}};
}

// Accepts 1 to 2^30 inclusive, so the narrowing to int below cannot overflow. A number written as
// 4096.0 is a float to the JSON library and is refused; a missing key gives the same error as a
// bad value.
Result<int, LlmError> positiveInt(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer() || it->get<int64_t>() <= 0 || it->get<int64_t>() > (1 << 30))
        return configError(std::string("has no valid \"") + key + "\"");
    return int(it->get<int64_t>());
}

// A value of the wrong type, null included, counts as absent and gives the fallback without an
// error.
double numberOr(const json &object, const char *key, double fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// Like numberOr, this ignores values of another type: a 1 or "true" gives the fallback.
bool boolOr(const json &object, const char *key, bool fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// eos_token_id is a single id in some configs and a list in others.
std::vector<int> tokenIds(const json &value)
{
    // Entries that are not integers are skipped, so null or a string gives an empty list, not an
    // error.
    std::vector<int> ids;
    if (value.is_number_integer())
        ids.push_back(value.get<int>());
    else if (value.is_array())
        for (const auto &id : value)
            if (id.is_number_integer())
                ids.push_back(id.get<int>());
    return ids;
}

// Reads one block, either the model's own or a module's override; `where` names it in the error
// messages. Both numbers are required in each block, so an override inherits neither from the
// model's block.
Result<QuantizationSpec, LlmError> quantizationSpec(const json &value, const std::string &where)
{
    const auto groupSize = value.find("group_size");
    const auto bits = value.find("bits");
    if (groupSize == value.end() || !groupSize->is_number_integer() || bits == value.end() ||
        !bits->is_number_integer())
        return configError("gives no group size and bits for " + where);
    // A block without a mode is taken as affine.
    const auto mode = value.find("mode");
    if (mode != value.end() && !(mode->is_string() && mode->get<std::string>() == "affine"))
        return Failure{LlmError{LlmError::Kind::UnsupportedModel,
                                "The model uses a quantisation mode other than affine, which is not supported."}};
    QuantizationSpec spec{groupSize->get<int>(), bits->get<int>()};
    if (spec.bits != 2 && spec.bits != 4 && spec.bits != 8)
        return Failure{LlmError{LlmError::Kind::UnsupportedModel,
                                "The model is quantised to " + std::to_string(spec.bits) +
                                    " bits for " + where + "; only 2, 4 and 8 bits are supported."}};
    // The sign needs its own test because 0 and -32 also leave no remainder. 64 passes; 48 leaves
    // 16 and is refused.
    if (spec.groupSize <= 0 || spec.groupSize % 32 != 0)
        return Failure{LlmError{LlmError::Kind::UnsupportedModel,
                                "The model's quantisation group size " + std::to_string(spec.groupSize) + " for " +
                                    where + " is not a multiple of 32."}};
    return spec;
}

// Checks run in an order later steps rely on: the family comes first because it sets bias and
// embedding defaults, and the head counts are known to be positive before they are used as
// divisors. Typed reads through value() may throw on a wrong type; parseLlmConfig catches that.
Result<LlmConfig, LlmError> parseObject(const json &root)
{
    if (!root.is_object())
        return configError("is not a JSON object");
    LlmConfig config;
    const std::string modelType = root.value("model_type", std::string());
    if (modelType == "llama")
        config.family = ModelFamily::Llama;
    else if (modelType == "qwen2")
        config.family = ModelFamily::Qwen2;
    else
        return Failure{LlmError{LlmError::Kind::UnsupportedModel,
                                "The model architecture \"" + modelType +
                                    "\" is not supported; only Llama and Qwen 2 models can run on this computer."}};

    // Pairs each required key with the field it fills. The list order decides which key is
    // reported when several are bad.
    for (auto [key, field] : {std::pair{"hidden_size", &config.hiddenSize},
                              std::pair{"intermediate_size", &config.intermediateSize},
                              std::pair{"num_hidden_layers", &config.layers},
                              std::pair{"num_attention_heads", &config.heads},
                              std::pair{"vocab_size", &config.vocabSize}}) {
        auto value = positiveInt(root, key);
        if (!value)
            return Failure{value.error()};
        *field = *value;
    }
    // Without its own count, there is one key/value head per attention head.
    config.kvHeads = config.heads;
    if (root.contains("num_key_value_heads")) {
        auto kv = positiveInt(root, "num_key_value_heads");
        if (!kv)
            return Failure{kv.error()};
        config.kvHeads = *kv;
    }
    // Attention heads share key/value heads in equal groups: 32 over 8 gives groups of 4, while 12
    // over 8 leaves 4 over and is refused.
    if (config.heads % config.kvHeads != 0)
        return configError("has a number of attention heads that is not a multiple of the key/value heads");
    // An explicit null counts as absent here and leads to the derived size, such as 2048 / 32 =
    // 64.
    if (root.contains("head_dim") && !root["head_dim"].is_null()) {
        auto headDim = positiveInt(root, "head_dim");
        if (!headDim)
            return Failure{headDim.error()};
        config.headDim = *headDim;
    } else {
        // Without an explicit head size the heads split the hidden size evenly; a head
        // size of 0 would leave attention with nothing to compute on.
        if (config.hiddenSize % config.heads != 0)
            return configError("has a hidden size that its attention heads do not divide");
        config.headDim = config.hiddenSize / config.heads;
    }
    // RoPE rotates the dimensions of a head in pairs, so an odd one would have no partner.
    if (config.headDim % 2 != 0)
        return configError("has an odd head dimension");
    // Stands for no stated limit; it equals the largest value positiveInt lets through.
    config.maxPositions = 1 << 30;
    if (root.contains("max_position_embeddings")) {
        auto maxPositions = positiveInt(root, "max_position_embeddings");
        if (!maxPositions)
            return Failure{maxPositions.error()};
        config.maxPositions = *maxPositions;
    }
    config.rmsNormEps = numberOr(root, "rms_norm_eps", 1e-5);
    config.ropeTheta = numberOr(root, "rope_theta", 10000.0);
    // When the key is absent, Llama ties the output head to the embedding and Qwen 2 does not.
    config.tieWordEmbeddings = boolOr(root, "tie_word_embeddings", config.family == ModelFamily::Llama);
    const bool attentionBias = boolOr(root, "attention_bias", false);
    // Qwen 2 has q/k/v biases whatever attention_bias says, and no output bias. For Llama the one
    // flag switches both on or off together.
    config.qkvBias = config.family == ModelFamily::Qwen2 || attentionBias;
    config.outputBias = config.family == ModelFamily::Llama && attentionBias;
    if (boolOr(root, "mlp_bias", false))
        return Failure{LlmError{LlmError::Kind::UnsupportedModel, "Models with MLP biases are not supported."}};
    if (const auto eos = root.find("eos_token_id"); eos != root.end())
        config.eosTokenIds = tokenIds(*eos);

    if (const auto scaling = root.find("rope_scaling"); scaling != root.end() && !scaling->is_null()) {
        if (!scaling->is_object())
            return configError("has a rope_scaling that is not an object");
        // "rope_type" wins over "type"; with neither, the block means plain RoPE.
        const std::string type = scaling->value("rope_type", scaling->value("type", std::string("default")));
        if (type == "llama3") {
            config.llama3Scaling = Llama3RopeScaling{
                numberOr(*scaling, "factor", 1.0), numberOr(*scaling, "low_freq_factor", 1.0),
                numberOr(*scaling, "high_freq_factor", 4.0),
                numberOr(*scaling, "original_max_position_embeddings", 8192.0)};
            // The llama3 scaling blends between the two frequency factors and divides by their
            // difference, so high must exceed low. The defaults, 4 and 1, do.
            if (config.llama3Scaling->factor <= 0 ||
                config.llama3Scaling->highFreqFactor <= config.llama3Scaling->lowFreqFactor)
                return configError("has llama3 RoPE scaling factors that cannot be used");
        } else if (type != "default") {
            return Failure{LlmError{LlmError::Kind::UnsupportedModel,
                                    "The RoPE scaling \"" + type + "\" is not supported."}};
        }
    }

    // Newer converters write the same block twice, as "quantization" and "quantization_config".
    const json *quantization = nullptr;
    // The first key that holds an object wins, so a null "quantization" still lets the second be
    // used.
    for (const char *key : {"quantization", "quantization_config"})
        if (const auto it = root.find(key); it != root.end() && it->is_object()) {
            quantization = &*it;
            break;
        }
    if (quantization) {
        auto spec = quantizationSpec(*quantization, "the model");
        if (!spec)
            return Failure{spec.error()};
        config.quantization = *spec;
        // Module overrides sit beside the block's own settings, so entries are told apart by type.
        // Numbers and strings such as group_size and mode fall through, false stores an empty
        // override, and true is ignored, leaving the module on the model's spec.
        for (auto it = quantization->begin(); it != quantization->end(); ++it) {
            if (it->is_boolean() && !it->get<bool>()) {
                config.moduleQuantization[it.key()] = std::nullopt;
            } else if (it->is_object()) {
                auto moduleSpec = quantizationSpec(*it, it.key());
                if (!moduleSpec)
                    return Failure{moduleSpec.error()};
                config.moduleQuantization[it.key()] = *moduleSpec;
            }
        }
    }
    return config;
}

} // namespace

// An override that is present but empty must be returned as it is: it means float, whereas a path
// not in the map takes the model's spec. Paths match exactly, not by prefix.
std::optional<QuantizationSpec> LlmConfig::quantizationFor(const std::string &modulePath) const
{
    if (const auto it = moduleQuantization.find(modulePath); it != moduleQuantization.end())
        return it->second;
    return quantization;
}

// Two try blocks keep malformed JSON apart from valid JSON whose values have unexpected types,
// which gets the library's own explanation in the message.
Result<LlmConfig, LlmError> parseLlmConfig(const std::string &jsonText)
{
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::exception &) {
        return configError("is not valid JSON");
    }
    try {
        return parseObject(root);
    } catch (const json::exception &error) {
        return configError(std::string("does not have the expected shape (") + error.what() + ")");
    }
}

Result<LlmConfig, LlmError> loadLlmConfig(const std::string &folder)
{
    const std::filesystem::path base(folder);
    const auto text = ml::readTextFile(base / "config.json");
    if (!text)
        return Failure{LlmError{LlmError::Kind::MissingFile, "The model folder " + folder + " has no config.json."}};
    auto config = parseLlmConfig(*text);
    if (!config)
        return config;
    // This file is optional. Its ids are appended without a check for repeats, so eosTokenIds may
    // hold duplicates; LocalModel::load removes them.
    if (const auto generation = ml::readTextFile(base / "generation_config.json")) {
        try {
            const json root = json::parse(*generation);
            // The contains test has to come first, since operator[] on a const object requires the
            // key to exist.
            if (root.is_object() && root.contains("eos_token_id"))
                for (int id : tokenIds(root["eos_token_id"]))
                    config->eosTokenIds.push_back(id);
        } catch (const json::exception &) {
            // A damaged generation config only loses extra stop ids; config.json already gave ours.
        }
    }
    return config;
}

} // namespace quillora
