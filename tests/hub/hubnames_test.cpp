/*
 * Checks the naming, path, setting and progress rules of the hub code without sending a request.
 * Repository cases go through HubRepository::make, whose Result holds either a repository that
 * builds URLs and a cache folder name, or an InvalidName error. The cache root cases steer the
 * lookup through environment variables, which the whole process shares, so the test saves them
 * first and puts them back last. The progress case gathers its reports through a callback and
 * compares the full sequence.
 */
#include "hub/hubprogress.h"
#include "hub/hubrepository.h"
#include "hub/hubsettings.h"
#include "support/temphome.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

TEST(HubRepositoryTest, AcceptsHubNamesAndRefusesNamesThatCouldLeaveTheirFolder)
{
    struct Case {
        const char *id;
        const char *revision;
        bool valid;
    };
    // Each refused row pairs one bad part with a good one, so a failure shows which part was let
    // through. Slashes alone do not spoil a revision: refs/pr/1 passes, while a/../b and /main do
    // not.
    const Case cases[] = {
        {"openai/whisper-small", "main", true},
        {"mlx-community/Llama-3.2-3B-Instruct-4bit", "main", true},
        {"gpt2", "refs/pr/1", true},
        {"openai/whisper-small", "0123456789abcdef0123456789abcdef01234567", true},
        {"../etc", "main", false},
        {"org/name/extra", "main", false},
        {"org/..", "main", false},
        {"org/na me", "main", false},
        {"", "main", false},
        {"org/name", "", false},
        {"org/name", "../../x", false},
        {"org/name", "a/../b", false},
        {"org/name", "/main", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " @ " + c.revision);
        const Result<HubRepository, HubError> repository = HubRepository::make(c.id, c.revision);
        EXPECT_EQ(repository.ok(), c.valid);
        if (!repository.ok()) {
            EXPECT_EQ(repository.error().kind, HubError::Kind::InvalidName);
        }
    }
}

TEST(HubRepositoryTest, BuildsTheHubsUrlsAndCacheFolderName)
{
    const Result<HubRepository, HubError> repository = HubRepository::make("mlx-community/Qwen2.5-7B", "refs/pr/1");
    ASSERT_TRUE(repository.ok());

    // The slash in the repository id stays a path separator, but those in the revision become %2F,
    // so refs/pr/1 remains one segment between resolve and the file name.
    EXPECT_EQ(repository->resolveUrl("https://hub.example", "model.safetensors").toString(QUrl::FullyEncoded),
              "https://hub.example/mlx-community/Qwen2.5-7B/resolve/refs%2Fpr%2F1/model.safetensors");
    EXPECT_EQ(repository->revisionInfoUrl("http://127.0.0.1:9").toString(QUrl::FullyEncoded),
              "http://127.0.0.1:9/api/models/mlx-community/Qwen2.5-7B/revision/refs%2Fpr%2F1");
    EXPECT_EQ(repository->cacheFolderName(), "models--mlx-community--Qwen2.5-7B");
    EXPECT_FALSE(repository->revisionIsCommit());
}

TEST(HubRepositoryTest, FetchesOnlyTopLevelDataFiles)
{
    struct Case {
        const char *name;
        bool fetched;
    };
    // The text files pass by name, not by ending: merges.txt and vocab.txt are fetched, notes.txt
    // is not. A folder in front refuses even an accepted name, as onnx/config.json shows.
    const Case cases[] = {
        {"model.safetensors", true},
        {"model-00001-of-00002.safetensors", true},
        {"model.safetensors.index.json", true},
        {"config.json", true},
        {"tokenizer.json", true},
        {"tokenizer_config.json", true},
        {"tokenizer.model", true},
        {"merges.txt", true},
        {"vocab.txt", true},
        {"vocab.json", true},
        {"pytorch_model.bin", false},
        {"flax_model.msgpack", false},
        {"modeling_custom.py", false},
        {"README.md", false},
        {".gitattributes", false},
        {"onnx/config.json", false},
        {"../config.json", false},
        {"notes.txt", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HubRepository::isDataFile(c.name), c.fetched);
    }
}

TEST(HubCacheRootTest, FollowsHfHubCacheThenHfHome)
{
    TempHome home;
    const QByteArray savedCache = qgetenv("HF_HUB_CACHE");
    const QByteArray savedHome = qgetenv("HF_HOME");
    qputenv("HF_HUB_CACHE", "/tmp/a-cache");
    qputenv("HF_HOME", "/tmp/a-home");
    // With both variables set, HF_HUB_CACHE wins and is used as it stands; HF_HOME gets /hub
    // appended. Removing them one at a time walks down the order.
    EXPECT_EQ(hubCacheRoot(), "/tmp/a-cache");
    qunsetenv("HF_HUB_CACHE");
    EXPECT_EQ(hubCacheRoot(), "/tmp/a-home/hub");
    qunsetenv("HF_HOME");
    EXPECT_EQ(hubCacheRoot(), home.cacheHome() + "/huggingface/hub");
    // An unset variable was read as a null array, so it is unset again here instead of being left
    // behind as an empty string.
    savedCache.isNull() ? qunsetenv("HF_HUB_CACHE") : qputenv("HF_HUB_CACHE", savedCache);
    savedHome.isNull() ? qunsetenv("HF_HOME") : qputenv("HF_HOME", savedHome);
}

TEST_F(TempHomeTest, HubEndpointIsTheStoredSettingElseThePublicHub)
{
    EXPECT_EQ(HubSettings::endpoint(), "https://huggingface.co");
    HubSettings::setEndpoint("http://127.0.0.1:8080/");
    // The trailing slash is kept in the stored value and dropped only in what endpoint() returns.
    EXPECT_EQ(QSettings().value("modelHubEndpoint").toString(), "http://127.0.0.1:8080/");
    EXPECT_EQ(HubSettings::endpoint(), "http://127.0.0.1:8080");
}

TEST(HubProgressTest, RisesOnlyAndReachesOneOnlyAtTheEnd)
{
    std::vector<double> reports;
    HubProgress progress([&](double f) { reports.push_back(f); }, 1000);

    progress.setBytesDone(0);
    progress.setBytesDone(400);
    progress.setBytesDone(100); // a file that starts over
    progress.setBytesDone(400);
    progress.setBytesDone(1000); // every byte in, but not yet verified and in place
    progress.finish();
    progress.finish();

    // Seven calls give four reports. The step back to 100 and the return to 400 add nothing, 1000
    // of 1000 is held at 0.999 until finish(), and the second finish() is silent.
    EXPECT_EQ(reports, (std::vector<double>{0.0, 0.4, 0.999, 1.0}));
}

} // namespace
} // namespace quillora::test
