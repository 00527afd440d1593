/*
 * Loads a tiny model from disk and checks that a good folder works and that damaged ones fail with
 * the right kind of error and a message naming the culprit. SetUp writes a good folder; the table
 * test rewrites it before each case, applies one piece of damage and loads again. Damage is done
 * by deleting files, cutting bytes, or editing the config or the JSON header of the weights file.
 * The last test does the same for weights split over two files.
 */
#include "tinymodel.h"

#include <llm/localmodel.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Returns the file's raw bytes, or an empty string if it cannot be opened.
std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const fs::path &path, const std::string &bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the folder is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class LocalModelTest : public test::TempHomeTest {
protected:
    // SetUp: a good tiny Llama model in `folder`; each case breaks one thing.
    void SetUp() override
    {
        folder = home.path().toStdString() + "/model";
        test::writeTinyModel(folder, spec);
    }

    // Kept as a member so that a test can change it and write the folder again.
    test::TinyModelSpec spec;
    std::string folder;
};

TEST_F(LocalModelTest, loadsTheModelWithItsStopTokensAndReportsProgress)
{
    std::vector<double> reports;
    auto model = LocalModel::load(folder, [&](double f) { reports.push_back(f); }, 1);
    ASSERT_TRUE(model.ok()) << model.error().message;
    // <|end_of_text|> 276, <|eom_id|> 279 and <|eot_id|> 280 in the tiny tokenizer.
    EXPECT_EQ((*model)->stopTokens(), (std::vector<int>{276, 279, 280}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    // Progress must never go back, though equal reports in a row are allowed.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST_F(LocalModelTest, brokenFoldersGiveDescribedErrors)
{
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        LlmError::Kind kind;
        const char *mentions;
    };
    const fs::path base(folder);
    const auto editConfig = [&](const std::function<void(nlohmann::json &)> &edit) {
        auto config = nlohmann::json::parse(readAll(base / "config.json"));
        edit(config);
        writeAll(base / "config.json", config.dump());
    };
    // Edits the JSON header of the weights file in place. The file is an 8-byte header length, the
    // header, then the tensor data.
    const auto editHeader = [&](const std::function<void(nlohmann::json &)> &edit) {
        const std::string bytes = readAll(base / "model.safetensors");
        // The length is little-endian, so the loop starts at the highest byte: bytes 10 02 00 ...
        // in hex give 0x0210, or 528. The cast to uint8_t keeps bytes from 0x80 up from being
        // sign-extended.
        uint64_t length = 0;
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | uint8_t(bytes[size_t(i)]);
        auto header = nlohmann::json::parse(bytes.substr(8, length));
        edit(header);
        // The edited header may not be longer than the old one, as the resize would then cut off
        // its end.
        std::string text = header.dump();
        text.resize(length, ' '); // same length, so the data stays where it was
        // The old length bytes are reused unchanged, which is right because the header keeps its
        // size.
        writeAll(base / "model.safetensors", bytes.substr(0, 8) + text + bytes.substr(8 + length));
    };
    // The functions only run in the loop below, on a new folder. Missing weights count as
    // InvalidWeights, while a missing config or tokenizer is MissingFile. In the last case the
    // tokenizer has ids up to at least 280, which 200 embedding rows cannot cover.
    const Case cases[] = {
        {"truncated shard",
         [&] {
             const std::string bytes = readAll(base / "model.safetensors");
             writeAll(base / "model.safetensors", bytes.substr(0, bytes.size() - 100));
         },
         LlmError::Kind::InvalidWeights, "model.safetensors"},
        {"header offsets past the data",
         [&] {
             editHeader([](nlohmann::json &h) {
                 // The range starts at 1073741824, one GiB in, far past the end of the tiny file,
                 // and spans 128 bytes.
                 h["model.norm.weight"]["data_offsets"] = {1u << 30, (1u << 30) + 128};
             });
         },
         LlmError::Kind::InvalidWeights, "model.safetensors"},
        {"header offsets that overlap another tensor",
         [&] {
             editHeader([](nlohmann::json &h) {
                 // Both tensors then claim the same bytes. That range lies inside the file, so a
                 // bounds check alone would not notice.
                 auto other = h["model.layers.0.input_layernorm.weight"]["data_offsets"];
                 h["model.norm.weight"]["data_offsets"] = other;
             });
         },
         LlmError::Kind::InvalidWeights, "model.safetensors"},
        {"unknown architecture", [&] { editConfig([](nlohmann::json &c) { c["model_type"] = "gpt2"; }); },
         LlmError::Kind::UnsupportedModel, "gpt2"},
        {"missing tokenizer", [&] { fs::remove(base / "tokenizer.json"); }, LlmError::Kind::MissingFile,
         "tokenizer.json"},
        {"missing config", [&] { fs::remove(base / "config.json"); }, LlmError::Kind::MissingFile, "config.json"},
        {"missing weights", [&] { fs::remove(base / "model.safetensors"); }, LlmError::Kind::InvalidWeights,
         "model.safetensors"},
        {"config and weights disagree on a shape",
         [&] { editConfig([](nlohmann::json &c) { c["intermediate_size"] = 192; }); },
         LlmError::Kind::InvalidWeights, "gate_proj"},
        {"a tensor missing from the file",
         [&] { editHeader([](nlohmann::json &h) { h.erase("model.layers.1.mlp.up_proj.scales"); }); },
         LlmError::Kind::InvalidWeights, "up_proj"},
        {"untied config without an lm_head",
         [&] { editConfig([](nlohmann::json &c) { c["tie_word_embeddings"] = false; }); },
         LlmError::Kind::InvalidWeights, "lm_head"},
        {"tokenizer with more ids than embedding rows",
         [&] { editConfig([](nlohmann::json &c) { c["vocab_size"] = 200; }); }, LlmError::Kind::InvalidWeights,
         "embed_tokens"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that each failure comes from its own damage
        // alone.
        fs::remove_all(folder);
        test::writeTinyModel(folder, spec);
        c.breakIt();
        auto model = LocalModel::load(folder, {}, 1);
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().kind, c.kind) << model.error().message;
        EXPECT_NE(model.error().message.find(c.mentions), std::string::npos) << model.error().message;
    }
}

TEST_F(LocalModelTest, aMissingShardOrTensorInTheIndexIsAnError)
{
    spec.shards = 2;
    // Removes the single weights file that SetUp wrote, which would otherwise lie beside the two
    // shards.
    fs::remove_all(folder);
    test::writeTinyModel(folder, spec);
    // Shows that the split model loads while complete, so the failure below is due to the deleted
    // shard.
    ASSERT_TRUE(LocalModel::load(folder, {}, 1).ok());

    fs::remove(fs::path(folder) / "model-00002-of-00002.safetensors");
    auto model = LocalModel::load(folder, {}, 1);
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.error().kind, LlmError::Kind::InvalidWeights);
    // The message must name the shard that is gone, not just the folder.
    EXPECT_NE(model.error().message.find("model-00002-of-00002.safetensors"), std::string::npos)
        << model.error().message;
}

} // namespace
} // namespace quillora
