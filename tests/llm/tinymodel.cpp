/*
 * Builds a miniature Llama or Qwen2 checkpoint on disk from a spec: tokenizer.json, config.json
 * and random weights in safetensors form. The tokenizer comes first, because its id count plus the
 * padding rows fixes the vocabulary size that both the config and the embedding tensor use.
 * Weights are then generated in memory from one seeded generator, so the order of the tensor calls
 * decides their contents, and are finally written as one file or as shards with an index. A failed
 * write throws.
 */
#include "tinymodel.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quillora::test {

// Takes up to three digits per piece, so "123" stays whole and can become one token through the
// merges "1 2" and "12 3". The Qwen2 pattern differs only in taking one digit at a time, which
// gives "1", "2", "3".
const char *const kLlama3Pattern =
    R"((?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";
const char *const kQwen2Pattern =
    R"((?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

namespace {

using nlohmann::json;

// GPT-2's byte-to-unicode table, written out here independently of the runtime's.
std::string byteToken(int b)
{
    // Bytes in the printable ranges keep their value as code point. The rest get 256 plus the
    // number of remapped bytes below them: space (32) has 32 such bytes before it, so it becomes
    // 288, U+0120, the "Ġ" used in the merges.
    int codePoint = b;
    if (!((b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255))) {
        int n = 0;
        for (int k = 0; k < b; ++k)
            if (!((k >= 33 && k <= 126) || (k >= 161 && k <= 172) || (k >= 174 && k <= 255)))
                ++n;
        codePoint = 256 + n;
    }
    // Two UTF-8 bytes are enough, since the highest code point is 256 + 67 = 323. U+0120 becomes
    // C4 A0. Raw bytes above 127 could not be used as keys, because the JSON library refuses to
    // dump invalid UTF-8.
    std::string out;
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else {
        out += char(0xc0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3f));
    }
    return out;
}

// The order matters: tinyTokenizerJson hands out consecutive ids in this order, after the bytes
// and merges.
std::vector<std::string> specialTokens(ModelFamily family)
{
    if (family == ModelFamily::Qwen2)
        return {"<|endoftext|>", "<|im_start|>", "<|im_end|>"};
    return {"<|begin_of_text|>", "<|end_of_text|>", "<|start_header_id|>", "<|end_header_id|>", "<|eom_id|>",
            "<|eot_id|>"};
}

// Copies the values in the host's byte order. Safetensors data is little-endian, so the result
// fits the format on a little-endian host.
template <typename T>
std::vector<uint8_t> asBytes(const std::vector<T> &values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Every type other than BF16 is encoded as IEEE half, so scaleType has to be one of the two 16-bit
// formats for the stored dtype to match the bytes.
uint16_t toHalfType(float value, ml::DType type)
{
    return type == ml::DType::BF16 ? ml::floatToBf16(value) : ml::floatToHalf(value);
}

// Collects tensors in call order. All methods draw from the same generator, so adding, removing or
// reordering a call changes the values of every random tensor after it. The spec is held by
// reference and must outlive the writer.
struct Writer {
    const TinyModelSpec &spec;
    std::mt19937 random;
    std::vector<StoredTensor> tensors;

    std::vector<uint8_t> floats(size_t count, float mean, float spread)
    {
        std::uniform_real_distribution<float> noise(-spread, spread);
        std::vector<uint16_t> values(count);
        for (auto &v : values)
            v = toHalfType(mean + noise(random), spec.scaleType);
        return asBytes(values);
    }

    void vector(const std::string &name, size_t size, float mean, float spread)
    {
        tensors.push_back({name, spec.scaleType, {int64_t(size)}, floats(size, mean, spread)});
    }

    // Stores a rows × cols matrix either as plain floats or as 4-bit groups with a scale and a
    // bias each. In the quantized case cols must be a multiple of both 8 and the group size, or
    // the shapes below would not match the byte counts.
    void linear(const std::string &path, size_t rows, size_t cols, float spread)
    {
        // The comparison is on the whole module path without ".weight", the same string that
        // writeTinyModel puts in the config's quantization entry, so config and tensors agree on
        // which modules stay float.
        const bool keepFloat =
            std::find(spec.floatModules.begin(), spec.floatModules.end(), path) != spec.floatModules.end();
        if (keepFloat) {
            tensors.push_back({path + ".weight", spec.scaleType, {int64_t(rows), int64_t(cols)},
                               floats(rows * cols, 0.0f, spread * 4.6f)});
            return;
        }
        // Each 32-bit word packs eight codes, the first in the lowest four bits. A 2 × 64 matrix
        // gives 16 words, stored with shape 2 × 8.
        std::uniform_int_distribution<uint32_t> code(0, 15);
        std::vector<uint32_t> words(rows * cols / 8);
        for (auto &w : words) {
            w = 0;
            for (int k = 0; k < 8; ++k)
                w |= code(random) << (4 * k);
        }
        const size_t groups = rows * cols / size_t(spec.groupSize);
        std::uniform_real_distribution<float> magnitude(0.5f * spread, spread);
        std::bernoulli_distribution negative(0.3);
        std::uniform_real_distribution<float> offset(-0.2f, 0.2f);
        std::vector<uint16_t> scales(groups), biases(groups);
        for (size_t g = 0; g < groups; ++g) {
            // About three scales in ten are negative, so a reader that assumes positive scales
            // gives wrong weights.
            const float scale = negative(random) ? -magnitude(random) : magnitude(random);
            scales[g] = toHalfType(scale, spec.scaleType);
            // A weight is scale * code + bias, and codes 0 to 15 centre on 7.5, so this bias
            // centres the group near zero. With scale 0.02 it is -0.15, giving weights from -0.15
            // to 0.15; the random offset then shifts the group by up to a fifth of a scale step.
            biases[g] = toHalfType(-7.5f * scale + offset(random) * std::fabs(scale), spec.scaleType);
        }
        const int64_t r = int64_t(rows);
        tensors.push_back({path + ".weight", ml::DType::U32, {r, int64_t(cols / 8)}, asBytes(words)});
        tensors.push_back({path + ".scales", spec.scaleType, {r, int64_t(cols) / spec.groupSize}, asBytes(scales)});
        tensors.push_back({path + ".biases", spec.scaleType, {r, int64_t(cols) / spec.groupSize}, asBytes(biases)});
    }
};

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // One check after the write also covers a failed open, since the stream stays in its failed
    // state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Layout is an 8-byte header length, the JSON header, then the tensor bytes back to back. Names
// must be unique: a repeated name would replace the earlier header entry while both sets of bytes
// are still written.
void writeSafetensors(const std::string &path, const std::vector<StoredTensor> &tensors)
{
    json header = json::object();
    header["__metadata__"] = {{"format", "mlx"}};
    // Offsets count from the end of the header, not from the start of the file. They follow the
    // vector's order, which the data loop below must keep; the order of keys in the JSON does not
    // matter.
    size_t offset = 0;
    for (const auto &t : tensors) {
        header[t.name] = {{"dtype", std::string(ml::dtypeName(t.dtype))},
                          {"shape", t.shape},
                          {"data_offsets", {offset, offset + t.bytes.size()}}};
        offset += t.bytes.size();
    }
    std::string text = header.dump();
    // Trailing spaces are valid JSON and count towards the length, so the data starts at a
    // multiple of 8.
    while (text.size() % 8 != 0)
        text += ' ';
    std::ofstream out(path, std::ios::binary);
    // The length is written byte by byte, lowest first, which makes it little-endian on any host.
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(uint64_t(text.size()) >> (8 * i));
    out.write(reinterpret_cast<const char *>(length), 8);
    out << text;
    for (const auto &t : tensors)
        out.write(reinterpret_cast<const char *>(t.bytes.data()), std::streamsize(t.bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Ids run without gaps: bytes take 0 to 255, the 19 merges 256 to 274, and special tokens start at
// 275. The total goes to ids unless that is null: 278 for Qwen2, 281 for Llama.
std::string tinyTokenizerJson(ModelFamily family, int *ids)
{
    json vocab = json::object();
    int next = 0;
    for (int b = 0; b < 256; ++b)
        vocab[byteToken(b)] = next++;
    // Enough merges to make the common English words single tokens.
    const std::vector<std::pair<std::string, std::string>> merges = {
        {"h", "e"}, {"t", "he"}, {"Ġ", "the"}, {"i", "n"}, {"Ġ", "in"}, {"l", "l"}, {"e", "ll"}, {"h", "ell"},
        {"o", "r"}, {"Ġ", "w"}, {"Ġw", "or"}, {"l", "d"}, {"Ġwor", "ld"}, {"Ġ", "a"}, {"a", "n"}, {"an", "d"},
        {"Ġ", "and"}, {"1", "2"}, {"12", "3"}};
    // List position is the merge's rank, and each merge may use only pieces made by earlier ones.
    // " world" goes Ġ+w, o+r and l+d, then Ġw+or, then Ġwor+ld.
    json mergeList = json::array();
    for (const auto &[left, right] : merges) {
        mergeList.push_back(left + " " + right);
        // Two merges yielding the same text would share one id instead of leaving a gap.
        if (!vocab.contains(left + right))
            vocab[left + right] = next++;
    }
    json added = json::array();
    for (const auto &token : specialTokens(family))
        added.push_back({{"id", next++}, {"content", token}, {"single_word", false}, {"lstrip", false},
                         {"rstrip", false}, {"normalized", false}, {"special", true}});
    if (ids)
        *ids = next;
    const bool qwen = family == ModelFamily::Qwen2;
    json root = {
        {"version", "1.0"},
        {"truncation", nullptr},
        {"padding", nullptr},
        {"added_tokens", added},
        {"normalizer", qwen ? json{{"type", "NFC"}} : json()},
        {"pre_tokenizer",
         {{"type", "Sequence"},
          {"pretokenizers",
           {{{"type", "Split"},
             {"pattern", {{"Regex", qwen ? kQwen2Pattern : kLlama3Pattern}}},
             {"behavior", "Isolated"},
             {"invert", false}},
            {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"trim_offsets", !qwen}, {"use_regex", false}}}}}},
        {"decoder", {{"type", "ByteLevel"}, {"add_prefix_space", true}, {"trim_offsets", true}, {"use_regex", true}}},
        {"model",
         {{"type", "BPE"},
          {"dropout", nullptr},
          {"unk_token", nullptr},
          {"continuing_subword_prefix", nullptr},
          {"end_of_word_suffix", nullptr},
          {"fuse_unk", false},
          {"byte_fallback", false},
          {"ignore_merges", !qwen},
          {"vocab", vocab},
          {"merges", mergeList}}}};
    return root.dump(2);
}

// Returns the vocabulary size including padding rows, which is larger than the tokenizer's id
// count when paddingRows is positive.
int writeTinyModel(const std::string &folder, const TinyModelSpec &spec)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    int ids = 0;
    const std::string tokenizer = tinyTokenizerJson(spec.family, &ids);
    writeText(fs::path(folder) / "tokenizer.json", tokenizer);
    const json tokenizerRoot = json::parse(tokenizer);
    const auto idOf = [&](const std::string &content) {
        for (const auto &token : tokenizerRoot["added_tokens"])
            if (token["content"] == content)
                return token["id"].get<int>();
        return -1;
    };
    // Padding rows exist in the embedding and output matrices but have no token in the tokenizer.
    const int vocab = ids + spec.paddingRows;
    const bool qwen = spec.family == ModelFamily::Qwen2;

    json quantization = {{"group_size", spec.groupSize}, {"bits", 4}};
    for (const auto &path : spec.floatModules)
        quantization[path] = false;
    json config = {
        {"architectures", {qwen ? "Qwen2ForCausalLM" : "LlamaForCausalLM"}},
        {"model_type", qwen ? "qwen2" : "llama"},
        {"hidden_size", spec.hidden},
        {"intermediate_size", spec.intermediate},
        {"num_hidden_layers", spec.layers},
        {"num_attention_heads", spec.heads},
        {"num_key_value_heads", spec.kvHeads},
        {"vocab_size", vocab},
        {"rms_norm_eps", qwen ? 1e-6 : 1e-5},
        {"rope_theta", qwen ? 1000000.0 : 500000.0},
        {"max_position_embeddings", qwen ? 32768 : 131072},
        {"tie_word_embeddings", spec.tied},
        {"hidden_act", "silu"},
        {"quantization", quantization},
        {"quantization_config", quantization},
    };
    // Only the Llama config states head_dim. The tensors use spec.headDim for both families, so a
    // reader that derives hidden / heads for Qwen2 needs a spec where the two are equal.
    if (!qwen) {
        config["head_dim"] = spec.headDim;
        config["attention_bias"] = false;
        config["mlp_bias"] = false;
        config["rope_scaling"] = {{"factor", 32.0},
                                  {"high_freq_factor", 4.0},
                                  {"low_freq_factor", 1.0},
                                  {"original_max_position_embeddings", 8192},
                                  {"rope_type", "llama3"}};
        config["eos_token_id"] = {idOf("<|end_of_text|>"), idOf("<|eom_id|>"), idOf("<|eot_id|>")};
        config["bos_token_id"] = idOf("<|begin_of_text|>");
    } else {
        config["eos_token_id"] = idOf("<|im_end|>");
        config["bos_token_id"] = idOf("<|endoftext|>");
        config["use_sliding_window"] = false;
    }
    writeText(fs::path(folder) / "config.json", config.dump(2));

    Writer writer{spec, std::mt19937(spec.seed), {}};
    const size_t h = size_t(spec.hidden), f = size_t(spec.intermediate);
    // The widths h, f and q occur as column counts and so must suit the packing in linear; kv and
    // the vocabulary size occur only as rows.
    const size_t q = size_t(spec.heads * spec.headDim), kv = size_t(spec.kvHeads * spec.headDim);
    writer.linear("model.embed_tokens", size_t(vocab), h, 0.02f);
    for (int l = 0; l < spec.layers; ++l) {
        const std::string p = "model.layers." + std::to_string(l) + ".";
        writer.vector(p + "input_layernorm.weight", h, 1.0f, 0.1f);
        writer.vector(p + "post_attention_layernorm.weight", h, 1.0f, 0.1f);
        writer.linear(p + "self_attn.q_proj", q, h, 0.03f);
        writer.linear(p + "self_attn.k_proj", kv, h, 0.03f);
        writer.linear(p + "self_attn.v_proj", kv, h, 0.03f);
        writer.linear(p + "self_attn.o_proj", h, q, 0.03f);
        if (qwen) {
            writer.vector(p + "self_attn.q_proj.bias", q, 0.0f, 0.2f);
            writer.vector(p + "self_attn.k_proj.bias", kv, 0.0f, 0.2f);
            writer.vector(p + "self_attn.v_proj.bias", kv, 0.0f, 0.2f);
        }
        writer.linear(p + "mlp.gate_proj", f, h, 0.03f);
        writer.linear(p + "mlp.up_proj", f, h, 0.03f);
        writer.linear(p + "mlp.down_proj", h, f, 0.03f);
    }
    writer.vector("model.norm.weight", h, 1.0f, 0.1f);
    // With tied embeddings no output matrix is stored, matching tie_word_embeddings in the config.
    if (!spec.tied)
        writer.linear("lm_head", size_t(vocab), h, 0.03f);

    if (spec.shards <= 1) {
        writeSafetensors((fs::path(folder) / "model.safetensors").string(), writer.tensors);
    } else {
        json weightMap = json::object();
        std::vector<std::vector<StoredTensor>> shards(size_t(spec.shards));
        // Dealing tensors out in turn separates the parts of one module: with two shards, the
        // embedding's weight and biases land in the first and its scales in the second. A reader
        // has to find each tensor through the index.
        for (size_t i = 0; i < writer.tensors.size(); ++i)
            shards[i % shards.size()].push_back(writer.tensors[i]);
        size_t total = 0;
        for (size_t s = 0; s < shards.size(); ++s) {
            char name[64];
            std::snprintf(name, sizeof name, "model-%05zu-of-%05zu.safetensors", s + 1, shards.size());
            writeSafetensors((fs::path(folder) / name).string(), shards[s]);
            for (const auto &t : shards[s]) {
                weightMap[t.name] = name;
                // Counts tensor bytes only, without the shard headers.
                total += t.bytes.size();
            }
        }
        const json index = {{"metadata", {{"total_size", total}}}, {"weight_map", weightMap}};
        writeText(fs::path(folder) / "model.safetensors.index.json", index.dump(2));
    }
    return vocab;
}

} // namespace quillora::test
