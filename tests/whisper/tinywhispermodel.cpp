/*
 * Writes a small Whisper model folder with random weights: configuration, tokenizer and a
 * safetensors file. One layout builder assigns all token ids and feeds both tokenizer formats, so
 * these always agree. Ids are handed out by a running counter, which makes the order of its steps
 * part of the result. The weights come from one seeded random sequence in the order the tensors
 * are added, under the tensor names of a Hugging Face Whisper checkpoint.
 */
#include "tinywhispermodel.h"

#include "safetensorswriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace quillora::test {

namespace {

// The order fixes the ids: "en" becomes 50259 and the 99th entry, "su", becomes 50357. Inserting
// or moving an entry shifts everything behind it.
constexpr const char *kLanguages[] = {
    "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv", "it", "id", "hi",
    "fi", "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no", "th", "ur", "hr", "bg", "lt", "la",
    "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr", "az", "sl", "kn", "et", "mk", "br", "eu", "is", "hy",
    "ne", "mn", "bs", "kk", "sq", "sw", "gl", "mr", "pa", "si", "km", "sn", "yo", "so", "af", "oc", "ka", "be",
    "tg", "sd", "gu", "am", "yi", "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
    "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su"};

// Merged pieces in merge order; each is the concatenation of the pair before it.
constexpr std::pair<const char *, const char *> kMerges[] = {
    {"h", "e"}, {"l", "l"}, {"he", "ll"}, {"hell", "o"}, {"Ġ", "hello"}, {"o", "r"},
    {"l", "d"}, {"Ġ", "w"}, {"Ġw", "or"}, {"Ġwor", "ld"}, {"Ġ", "t"},
};
constexpr int kTextTokens = 50257;
// With 11 merges the fillers start at 267; adding a merge moves every filler word up by one.
constexpr int kFirstFiller = 256 + int(std::size(kMerges));

// Byte-level BPE writes each byte as a visible character. Printable bytes stand for themselves,
// and the others are numbered from 256 in byte order, which is why the loop must count from 0 each
// time. The space, byte 32, has 32 such bytes before it and becomes 288, the letter Ġ.
std::string byteText(int b)
{
    int extra = 0;
    for (int c = 0; c < 256; ++c) {
        const bool printable = (c >= '!' && c <= '~') || (c >= 0xa1 && c <= 0xac) || (c >= 0xae && c <= 0xff);
        const int cp = printable ? c : 256 + extra++;
        if (c == b) {
            std::string out;
            if (cp < 0x80) {
                out += char(cp);
            } else {
                // Two UTF-8 bytes are enough, since the highest code point here is 323, far below
                // 0x800.
                out += char(0xc0 | (cp >> 6));
                out += char(0x80 | (cp & 0x3f));
            }
            return out;
        }
    }
    return {};
}

struct Layout {
    nlohmann::json vocab = nlohmann::json::object();
    nlohmann::json merges = nlohmann::json::array();
    std::vector<std::pair<std::string, int>> added;
};

Layout buildLayout(bool largeV3)
{
    Layout layout;
    // Each single-byte token has its byte value as id.
    for (int b = 0; b < 256; ++b)
        layout.vocab[byteText(b)] = b;
    int id = 256;
    for (const auto &[left, right] : kMerges) {
        layout.vocab[std::string(left) + right] = id++;
        layout.merges.push_back(std::string(left) + " " + right);
    }
    // Words Ġw0 to Ġw49989 fill the ids up to 50256, so the special tokens start where they do in
    // the real vocabulary. No merge produces them, so encoding text does not lead to these ids,
    // but they can be decoded.
    for (int n = 0; id < kTextTokens; ++n)
        layout.vocab["Ġw" + std::to_string(n)] = id++;
    // Continues the same counter, so the first added token gets 50257.
    const auto add = [&](const std::string &text) { layout.added.emplace_back(text, id++); };
    add("<|endoftext|>");
    add("<|startoftranscript|>");
    for (const char *language : kLanguages)
        add(std::string("<|") + language + "|>");
    // The extra language takes id 50358 and moves the control and timestamp tokens behind it up by
    // one.
    if (largeV3)
        add("<|yue|>");
    for (const char *control : {"<|translate|>", "<|transcribe|>", "<|startoflm|>", "<|startofprev|>",
                                "<|nospeech|>", "<|notimestamps|>"})
        add(control);
    // 1501 tokens from 0.00 to 30.00 seconds, both ends included. The last id is 51864, or 51865
    // with the extra language, one below the vocabulary size written to the configuration.
    for (int i = 0; i <= 1500; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "<|%.2f|>", i * 0.02);
        add(text);
    }
    return layout;
}

// Draws every random tensor from a single generator. The same seed and the same sequence of calls
// repeat the model; adding, removing or resizing a tensor changes all those drawn after it.
class RandomWeights {
public:
    RandomWeights(SafetensorsWriter &writer, ml::DType dtype, unsigned seed) : m_writer(writer), m_dtype(dtype), m_random(seed) {}

    void add(const std::string &name, std::vector<int64_t> shape, float scale, float offset = 0.f)
    {
        int64_t count = 1;
        for (int64_t d : shape)
            count *= d;
        std::vector<float> values(static_cast<size_t>(count));
        // A scale of 0 still draws its numbers, so muting a tensor leaves all later weights
        // unchanged.
        for (float &v : values)
            v = offset + scale * m_normal(m_random);
        addValues(name, std::move(shape), values);
    }

    void addValues(const std::string &name, std::vector<int64_t> shape, const std::vector<float> &values)
    {
        if (m_dtype == ml::DType::F32) {
            m_writer.addF32(name, std::move(shape), values);
            return;
        }
        // The 16-bit formats are packed by hand, low byte first, as safetensors stores its data
        // little-endian.
        std::string bytes(values.size() * 2, '\0');
        for (size_t i = 0; i < values.size(); ++i) {
            const uint16_t h = m_dtype == ml::DType::F16 ? ml::floatToHalf(values[i]) : ml::floatToBf16(values[i]);
            bytes[2 * i] = char(h & 0xff);
            bytes[2 * i + 1] = char(h >> 8);
        }
        m_writer.add(name, m_dtype, std::move(shape), bytes);
    }

private:
    // Held by reference, so the writer must outlive this object.
    SafetensorsWriter &m_writer;
    ml::DType m_dtype;
    std::mt19937 m_random;
    std::normal_distribution<float> m_normal{0.f, 1.f};
};

void addAttention(RandomWeights &w, const std::string &prefix, int64_t d, bool muted = false)
{
    // Each output sums d products, so weights of about 1 / sqrt(d) keep activations at roughly the
    // size of the inputs however wide the model is.
    const float scale = 1.f / std::sqrt(float(d));
    for (const char *proj : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
        // A zero output weight cuts off whatever the attention computed. The bias remains, so a
        // muted layer adds the same vector at every position.
        const bool silent = muted && std::string(proj) == "out_proj";
        w.add(prefix + proj + ".weight", {d, d}, silent ? 0.f : scale);
        // Whisper's key projection has no bias, so no such tensor is written.
        if (std::string(proj) != "k_proj")
            w.add(prefix + proj + ".bias", {d}, 0.1f);
    }
}

void addNorm(RandomWeights &w, const std::string &name, int64_t d)
{
    // Scales near 1 and biases near 0 keep each normalisation close to plain.
    w.add(name + ".weight", {d}, 0.1f, 1.f);
    w.add(name + ".bias", {d}, 0.1f);
}

void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

// Id of the filler word Ġw followed by n; tinyWordToken(0) is 267. Valid for n from 0 to 49989,
// beyond which the special tokens begin.
int tinyWordToken(int n)
{
    return kFirstFiller + n;
}

std::string tinyTokenizerJson(bool largeV3Vocabulary)
{
    const Layout layout = buildLayout(largeV3Vocabulary);
    nlohmann::json json;
    json["version"] = "1.0";
    nlohmann::json added = nlohmann::json::array();
    for (const auto &[text, id] : layout.added)
        added.push_back({{"id", id}, {"content", text}, {"special", text.rfind("<|0", 0) != 0}});
    json["added_tokens"] = added;
    json["pre_tokenizer"] = {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"use_regex", true}};
    json["model"] = {{"type", "BPE"}, {"vocab", layout.vocab}, {"merges", layout.merges}};
    return json.dump();
}

bool writeTinyWhisperModel(const std::string &folder, const TinyWhisperSpec &spec)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // Must equal the number of ids in the layout, since it also sets the number of rows in the
    // token embedding.
    const int vocab = spec.largeV3Vocabulary ? 51866 : 51865;
    const int64_t d = spec.dModel;
    nlohmann::json config = {
        {"model_type", "whisper"}, {"d_model", d}, {"encoder_layers", spec.encoderLayers},
        {"decoder_layers", spec.decoderLayers}, {"encoder_attention_heads", spec.heads},
        {"decoder_attention_heads", spec.heads}, {"encoder_ffn_dim", spec.ffn}, {"decoder_ffn_dim", spec.ffn},
        {"num_mel_bins", spec.melBins}, {"vocab_size", vocab}, {"max_source_positions", 1500},
        {"max_target_positions", 448}, {"activation_function", "gelu"}, {"decoder_start_token_id", 50258},
        {"eos_token_id", 50257}, {"scale_embedding", false}};
    writeText(fs::path(folder) / "config.json", config.dump(2));
    // Index 50 in steps of 0.02 seconds lets the first timestamp be at most 1.00 second.
    nlohmann::json generation = {{"begin_suppress_tokens", {220, 50257}}, {"max_initial_timestamp_index", 50}};
    writeText(fs::path(folder) / "generation_config.json", generation.dump(2));

    // Both branches describe the same tokens, either split over three files or in a single
    // tokenizer.json.
    if (spec.vocabAsVocabJson) {
        const Layout layout = buildLayout(spec.largeV3Vocabulary);
        writeText(fs::path(folder) / "vocab.json", layout.vocab.dump());
        std::string merges = "#version: 0.2\n";
        for (const auto &merge : layout.merges)
            merges += merge.get<std::string>() + "\n";
        writeText(fs::path(folder) / "merges.txt", merges);
        nlohmann::json added = nlohmann::json::object();
        for (const auto &[text, id] : layout.added)
            added[text] = id;
        writeText(fs::path(folder) / "added_tokens.json", added.dump());
    } else {
        writeText(fs::path(folder) / "tokenizer.json", tinyTokenizerJson(spec.largeV3Vocabulary));
    }

    SafetensorsWriter writer;
    RandomWeights w(writer, spec.dtype, spec.seed);
    // Shape is output channels, input channels, kernel width. The scale uses the inputs to each
    // output, melBins * 3 here.
    w.add("model.encoder.conv1.weight", {d, spec.melBins, 3}, 1.f / std::sqrt(float(spec.melBins * 3)));
    w.add("model.encoder.conv1.bias", {d}, 0.1f);
    w.add("model.encoder.conv2.weight", {d, d, 3}, 1.f / std::sqrt(float(d * 3)));
    w.add("model.encoder.conv2.bias", {d}, 0.1f);
    std::vector<float> sinusoids(size_t(1500 * d));
    // Each row holds sines in its first half and cosines in its second, so d must be even, and
    // above 2 because of the division by half - 1. Rates fall from 1 in the first column to
    // 1/10000 in the last; row 0 is all zeros, then all ones.
    const int64_t half = d / 2;
    for (int64_t t = 0; t < 1500; ++t)
        for (int64_t i = 0; i < half; ++i) {
            const double rate = std::exp(-double(i) * std::log(10000.0) / double(half - 1));
            sinusoids[size_t(t * d + i)] = float(std::sin(double(t) * rate));
            sinusoids[size_t(t * d + half + i)] = float(std::cos(double(t) * rate));
        }
    w.addValues("model.encoder.embed_positions.weight", {1500, d}, sinusoids);
    for (int layer = 0; layer < spec.encoderLayers; ++layer) {
        const std::string p = "model.encoder.layers." + std::to_string(layer) + ".";
        // Only the encoder can be muted; both kinds of decoder attention below stay active.
        addAttention(w, p + "self_attn.", d, spec.encoderAttentionMuted);
        addNorm(w, p + "self_attn_layer_norm", d);
        w.add(p + "fc1.weight", {spec.ffn, d}, 1.f / std::sqrt(float(d)));
        w.add(p + "fc1.bias", {spec.ffn}, 0.1f);
        w.add(p + "fc2.weight", {d, spec.ffn}, 1.f / std::sqrt(float(spec.ffn)));
        w.add(p + "fc2.bias", {d}, 0.1f);
        addNorm(w, p + "final_layer_norm", d);
    }
    addNorm(w, "model.encoder.layer_norm", d);
    // Whisper reuses this matrix to turn decoder output into logits, so no separate output
    // projection is written.
    w.add("model.decoder.embed_tokens.weight", {vocab, d}, 1.f);
    // 448 rows, matching max_target_positions in the configuration.
    w.add("model.decoder.embed_positions.weight", {448, d}, 0.1f);
    for (int layer = 0; layer < spec.decoderLayers; ++layer) {
        const std::string p = "model.decoder.layers." + std::to_string(layer) + ".";
        addAttention(w, p + "self_attn.", d);
        addNorm(w, p + "self_attn_layer_norm", d);
        addAttention(w, p + "encoder_attn.", d);
        addNorm(w, p + "encoder_attn_layer_norm", d);
        w.add(p + "fc1.weight", {spec.ffn, d}, 1.f / std::sqrt(float(d)));
        w.add(p + "fc1.bias", {spec.ffn}, 0.1f);
        w.add(p + "fc2.weight", {d, spec.ffn}, 1.f / std::sqrt(float(spec.ffn)));
        w.add(p + "fc2.bias", {d}, 0.1f);
        addNorm(w, p + "final_layer_norm", d);
    }
    addNorm(w, "model.decoder.layer_norm", d);
    return writer.write((fs::path(folder) / "model.safetensors").string());
}

} // namespace quillora::test
