#include "llm/tinymodel.h"

#include <ai/providers/localllmruntime.h>
#include <ai/providers/localmodelprovider.h>

#include <ai/awaittask.h>
#include <support/temphome.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// GIVEN the model-hub cache holding a tiny random-weight Llama in the real layout
// under the 1B model's id, WHEN the local provider is asked, THEN it answers
// through this runtime, and a second request reuses the loaded model.
TEST(LocalModelProviderOnLocalLlm, answersARequestEndToEnd)
{
    test::TempHome home;
    const std::string cache = home.path().toStdString() + "/hub-cache";
    const std::string commit = "89abcdef0123456789abcdef0123456789abcdef";
    const fs::path repo = fs::path(cache) / "models--mlx-community--Llama-3.2-1B-Instruct-4bit";
    test::writeTinyModel((repo / "snapshots" / commit).string(), {});
    fs::create_directories(repo / "refs");
    std::ofstream(repo / "refs" / "main") << commit;
    setenv("HF_HUB_CACHE", cache.c_str(), 1);

    LocalModelProvider provider(std::make_unique<LocalLlmRuntime>(hubCacheFolders("http://127.0.0.1:9"), 2),
                         QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit"));
    const auto answer = test::awaitTask(provider.generate(QStringLiteral("Be brief."), QStringLiteral("hello world")));
    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    EXPECT_TRUE(provider.hasLoadedModel());
    const auto again = test::awaitTask(provider.generate(QStringLiteral("Be kind."), QStringLiteral("the end")));
    EXPECT_TRUE(again.ok());
    unsetenv("HF_HUB_CACHE");
}

} // namespace
} // namespace quillora
