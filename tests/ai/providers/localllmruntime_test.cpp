/*
 * Runs the local model runtime against a model-hub cache built on disk, with a tiny model small
 * enough for a test to load and answer from. The fixture writes the cache under a temporary home
 * and points HF_HUB_CACHE at it, which must happen before a test body makes its runtime. The tests
 * then ask for the model by branch name or by commit, open sessions on it, and check which
 * requests are refused.
 */
#include "llm/tinymodel.h"

#include <ai/providers/localllmruntime.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// In the cache the slash turns into two dashes behind a "models--" prefix, so this id and the
// folder name spelled out in SetUp must change together.
constexpr const char *kHubId = "mlx-community/Llama-3.2-1B-Instruct-4bit";
constexpr const char *kCommit = "0123456789abcdef0123456789abcdef01234567";

class LocalLlmRuntimeTest : public test::TempHomeTest {
protected:
    // SetUp: a model-hub cache holding a tiny model as the hub client lays one out.
    void SetUp() override
    {
        cache = home.path().toStdString() + "/hub-cache";
        const fs::path repo = fs::path(cache) / "models--mlx-community--Llama-3.2-1B-Instruct-4bit";
        test::writeTinyModel((repo / "snapshots" / kCommit).string(), {});
        fs::create_directories(repo / "refs");
        // The branch file holds the commit as text, so "main" leads to the snapshot folder of that
        // name. The temporary stream closes at the end of the statement, so the file is complete
        // before a test reads it.
        std::ofstream(repo / "refs" / "main") << kCommit;
        // The 1 overwrites a value already set, so a cache named in the caller's environment is
        // not used.
        setenv("HF_HUB_CACHE", cache.c_str(), 1);
    }
    void TearDown() override { unsetenv("HF_HUB_CACHE"); }

    std::string cache;
};

TEST_F(LocalLlmRuntimeTest, answersARequestEndToEndFromTheHubCache)
{
    auto runtime = makeLocalModelRuntime();
    std::vector<double> reports;
    auto model = runtime->loadModel(kHubId, "main", [&](double f) { reports.push_back(f); }, {});
    ASSERT_TRUE(model.ok()) << model.error().message;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 1.0);

    LocalGenerationParameters parameters;
    parameters.maxNewTokens = 16;
    auto session = (*model)->openSession("Answer briefly.", parameters);
    auto answer = session->respond("hello world", {});
    ASSERT_TRUE(answer.ok()) << answer.error().message;

    // A second load of the same model shares the first.
    auto again = runtime->loadModel(kHubId, "main", {}, {});
    ASSERT_TRUE(again.ok());
    // Equal addresses show one shared object, not two equal copies.
    EXPECT_EQ(again->get(), model->get());
}

TEST_F(LocalLlmRuntimeTest, refusesIdsAndRevisionsThatLeaveTheCache)
{
    // The hub address is a closed loopback port, so a model not already whole in
    // the cache fails without leaving this machine.
    LocalLlmRuntime runtime(hubCacheFolders("http://127.0.0.1:9"), 1);
    struct Case {
        const char *name, *hubId, *revision;
    };
    // Joined to the snapshots folder, the second case would climb out of the model's own folder to
    // hub-cache/refs/main. The third is well formed but absent, so it fails on the closed port.
    const Case cases[] = {
        {"parent folder in the id", "../mlx-community", "main"},
        {"parent folder in the revision", kHubId, "../../refs/main"},
        {"a model not in the cache", "mlx-community/Qwen2.5-7B-Instruct-4bit", "main"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = runtime.loadModel(c.hubId, c.revision, {}, {});
        ASSERT_FALSE(model.ok());
        EXPECT_FALSE(model.error().message.empty());
    }
    // The same runtime loads a good id by its commit, so the refusals above are not those of a
    // runtime that can load nothing.
    auto byCommit = runtime.loadModel(kHubId, kCommit, {}, {});
    EXPECT_TRUE(byCommit.ok()) << byCommit.error().message;
}

TEST_F(LocalLlmRuntimeTest, hasModelFilesOnlyForAWholeRevisionInTheCache)
{
    const auto runtime = makeLocalModelRuntime();
    EXPECT_TRUE(runtime->hasModelFiles(kHubId, "main"));
    EXPECT_TRUE(runtime->hasModelFiles(kHubId, kCommit));
    EXPECT_FALSE(runtime->hasModelFiles("mlx-community/Qwen2.5-7B-Instruct-4bit", "main"));
    EXPECT_FALSE(runtime->hasModelFiles(kHubId, "other-branch"));
    EXPECT_FALSE(runtime->hasModelFiles("../mlx-community", "main"));

    // A download cut short leaves a link to a blob that never arrived.
    const fs::path snapshot = fs::path(cache) / "models--mlx-community--Llama-3.2-1B-Instruct-4bit" / "snapshots" / kCommit;
    // The target is relative to the snapshot folder, so it points at blobs/missing beside
    // snapshots, which nothing creates. The model's other files are untouched: one dangling link
    // is enough to make the revision incomplete.
    fs::create_symlink("../../blobs/missing", snapshot / "tokenizer-extra.json");
    EXPECT_FALSE(runtime->hasModelFiles(kHubId, "main"));
}

TEST_F(LocalLlmRuntimeTest, settingsItCannotHonourFailTheAnswer)
{
    auto runtime = makeLocalModelRuntime();
    auto model = runtime->loadModel(kHubId, "main", {}, {});
    ASSERT_TRUE(model.ok()) << model.error().message;
    LocalGenerationParameters parameters;
    parameters.repetitionPenalty = 1.1;
    // Opening the session reports nothing; the unsupported setting comes back as the error of the
    // answer.
    auto answer = (*model)->openSession("", parameters)->respond("hi", {});
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().message.find("penalt"), std::string::npos);
}

} // namespace
} // namespace quillora
