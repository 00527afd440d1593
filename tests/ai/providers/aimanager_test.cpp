/*
 * Checks which providers are offered and in what order, how a pick changes the routing, and how
 * the on-device model's saved id, files and download feed into both. The fixture's key store is
 * handed to each manager and then changed behind its back, so the listings show whether keys are
 * read afresh. A fake runtime stands in for the model, with its files and loads controlled through
 * a state object shared with the test. The remaining tests cover the model list itself: sizes,
 * names, ids and the saved setting.
 */
#include "ai/providers/aimanager.h"
#include "ai/providers/localaimodel.h"
#include "ai/providers/localmodelmanager.h"
#include "ai/providers/memorykeystore.h"

#include "fakelocalmodelruntime.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

class AIManagerTest : public test::TempHomeTest {
protected:
    // Each call gives a new manager over the same key store but with a runtime of its own. Calling
    // it twice in one test therefore imitates a relaunch.
    std::unique_ptr<AIManager> makeManager()
    {
        return std::make_unique<AIManager>(keys, std::make_unique<test::FakeLocalModelRuntime>());
    }

    static QStringList names(const QList<AIProvider *> &providers)
    {
        QStringList list;
        for (AIProvider *provider : providers)
            list.append(provider->name());
        return list;
    }

    // Managers see later changes to this store, so it has to outlive them; as a fixture member it
    // does, since the tests hold their managers in locals.
    MemoryKeyStore keys;
};

TEST_F(AIManagerTest, ListsConfiguredProvidersPreferredFirstThenInTheFixedOrder)
{
    const QString openai = QStringLiteral("OpenAI");
    const QString anthropic = QStringLiteral("Anthropic");
    const QString gemini = QStringLiteral("Gemini");
    const QString local = QStringLiteral("Local AI");
    struct Case {
        const char *name;
        QStringList storedKeys;
        std::optional<AIProviderType> preferred;
        QStringList expected;
    };
    // The preferred provider moves to the front only if it is available; the rest keep the order
    // OpenAI, Anthropic, Gemini, Local AI. With Anthropic and OpenAI keys stored, preferring
    // Gemini changes nothing, and preferring Local gives Local AI, OpenAI, Anthropic. The order in
    // which keys were saved plays no part.
    const Case cases[] = {
        {"no keys, none preferred", {}, std::nullopt, {local}},
        {"no keys, anthropic preferred", {}, AIProviderType::Anthropic, {local}},
        {"no keys, local preferred", {}, AIProviderType::Local, {local}},
        {"two keys, anthropic preferred", {"anthropic-api-key", "openai-api-key"}, AIProviderType::Anthropic,
         {anthropic, openai, local}},
        {"two keys, gemini preferred but absent", {"anthropic-api-key", "openai-api-key"}, AIProviderType::Gemini,
         {openai, anthropic, local}},
        {"two keys, local preferred", {"anthropic-api-key", "openai-api-key"}, AIProviderType::Local,
         {local, openai, anthropic}},
        {"all keys, none preferred", {"anthropic-api-key", "openai-api-key", "gemini-api-key"}, std::nullopt,
         {openai, anthropic, gemini, local}},
        {"all keys, gemini preferred", {"anthropic-api-key", "openai-api-key", "gemini-api-key"},
         AIProviderType::Gemini, {gemini, openai, anthropic, local}},
        {"all keys, openai preferred is not listed twice", {"anthropic-api-key", "openai-api-key", "gemini-api-key"},
         AIProviderType::OpenAI, {openai, anthropic, gemini, local}},
        {"only the video service key", {"youtube-api-key"}, AIProviderType::OpenAI, {local}},
    };
    const std::unique_ptr<AIManager> manager = makeManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One store serves all the cases, so keys left by the previous case are cleared first.
        // Deleting a key that isn't there must also succeed, as on the first pass.
        for (const char *account : {"openai-api-key", "anthropic-api-key", "gemini-api-key", "youtube-api-key"})
            ASSERT_TRUE(keys.deleteAPIKey(QString::fromLatin1(account)).ok());
        for (const QString &account : c.storedKeys)
            ASSERT_TRUE(keys.saveAPIKey(account, QStringLiteral("k")).ok());
        EXPECT_EQ(names(manager->listProviders(c.preferred)), c.expected);
        EXPECT_TRUE(manager->hasAnyProvider());
    }
}

TEST_F(AIManagerTest, AnUnreadableKeyStoreLeavesOnlyTheLocalProvider)
{
    ASSERT_TRUE(keys.saveAPIKey(QStringLiteral("openai-api-key"), QStringLiteral("k")).ok());
    // The key is saved before the store goes down, so OpenAI is missing from the list because its
    // key can't be read, not because there is none.
    keys.setUnavailable(true);
    const std::unique_ptr<AIManager> manager = makeManager();

    EXPECT_EQ(names(manager->listProviders(AIProviderType::OpenAI)), QStringList{QStringLiteral("Local AI")});
    EXPECT_TRUE(manager->hasAnyProvider());
}

TEST_F(AIManagerTest, EveryListingReadsTheKeysAgain)
{
    const std::unique_ptr<AIManager> manager = makeManager();
    EXPECT_EQ(manager->listProviders().size(), 1);
    // Taken after the first listing, so that the difference below covers exactly one listing. A
    // second listing before that check would double the 3 reads.
    const int readsBefore = keys.loadCount();

    ASSERT_TRUE(keys.saveAPIKey(QStringLiteral("gemini-api-key"), QStringLiteral("k")).ok());

    EXPECT_EQ(names(manager->listProviders()), (QStringList{QStringLiteral("Gemini"), QStringLiteral("Local AI")}));
    EXPECT_EQ(keys.loadCount() - readsBefore, 3) << "one read per cloud provider";
}

// With no key, the on-device model is the only provider: it counts once its files
// are here, and a window showing AI features hears of it without a restart.
TEST_F(AIManagerTest, TheOnDeviceModelDownloadedOrSwitchedAwayChangesWhetherAnyProviderIsSetUp)
{
    auto runtime = std::make_unique<test::FakeLocalModelRuntime>();
    // The state has to be fetched before the runtime is moved into the manager; the shared pointer
    // keeps it reachable afterwards.
    const std::shared_ptr<test::FakeLocalModelRuntime::State> files = runtime->state();
    files->hasModelFiles = false;
    AIManager manager(keys, std::move(runtime));
    LocalModelManager models(manager.local());
    ASSERT_FALSE(manager.hasAnyProvider());
    // Attached once the starting answer is known to be false, so the counts below are changes from
    // that point.
    QSignalSpy changed(&manager, &AIManager::hasAnyProviderChanged);

    // Loads are held so that the download can't finish before the files are marked present;
    // releasing them then lets it complete with the files in place.
    files->setHoldLoads(true);
    models.downloadModel(LocalAIModel::Llama3B);
    files->hasModelFiles = true; // the download has put them in the model cache
    files->setHoldLoads(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.isDownloading(); }, test::waitCeiling()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(manager.hasAnyProvider());

    // The files of the other model are not on this computer, and its download fails.
    files->hasModelFiles = false;
    files->failLoadsWith = "The model hub could not be reached";
    // The task is kept in a local while the wait runs the event loop. The second signal reports
    // the opposite change, from having a provider back to having none.
    QCoro::Task<> switching = models.switchModel(LocalAIModel::Qwen7B);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.isDownloading(); }, test::waitCeiling()));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(manager.hasAnyProvider());
}

TEST_F(AIManagerTest, GetProviderGivesTheObjectOfEachType)
{
    const std::unique_ptr<AIManager> manager = makeManager();
    for (AIProviderType type : allAIProviderTypes) {
        SCOPED_TRACE(rawValue(type).toStdString());
        EXPECT_EQ(manager->getProvider(type).name(), rawValue(type));
    }
    // Compares addresses: both accessors must give the same object, not two providers with equal
    // names.
    EXPECT_EQ(&manager->getProvider(AIProviderType::Local), &manager->local());
}

TEST_F(AIManagerTest, RoutingStartsFromTheDefaultsAndAPickSetsAllThree)
{
    const std::unique_ptr<AIManager> manager = makeManager();
    EXPECT_EQ(manager->routing().extraction, AIProviderType::Gemini);
    EXPECT_EQ(manager->routing().synthesis, AIProviderType::Anthropic);
    EXPECT_EQ(manager->routing().qa, AIProviderType::OpenAI);
    QSignalSpy published(manager.get(), &AIManager::routingChanged);

    manager->setPreferredProvider(AIProviderType::Local);

    EXPECT_EQ(manager->routing(), (ProviderRouting{AIProviderType::Local, AIProviderType::Local, AIProviderType::Local}));
    // One signal for each of the three roles, whose defaults all differ from Local.
    EXPECT_EQ(published.count(), 3);
    // Nothing of the pick survives into the next launch.
    EXPECT_EQ(makeManager()->routing(), ProviderRouting{});
}

TEST_F(AIManagerTest, TheLocalProviderStartsWithTheSavedModel)
{
    struct Case {
        const char *name;
        std::optional<QString> saved;
        QString expected;
    };
    const Case cases[] = {
        {"nothing saved", std::nullopt, QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit")},
        {"unknown id", QStringLiteral("mlx-community/Unknown-4bit"), QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit")},
        {"other letter case", QStringLiteral("MLX-community/Qwen2.5-7B-Instruct-4bit"),
         QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit")},
        {"fast", QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit"), QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit")},
        {"high quality", QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit"), QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSettings settings;
        // The setting is written before the manager is built, since the model is chosen from it at
        // the start. With nothing saved the key is removed, or the previous case's value would
        // remain. An id that doesn't match exactly, even only in letter case, falls back to the 3B
        // model.
        if (c.saved)
            settings.setValue(kLocalAIModelSetting, *c.saved);
        else
            settings.remove(kLocalAIModelSetting);
        EXPECT_EQ(makeManager()->local().modelId(), c.expected);
    }
}

TEST(LocalAIModelTest, EachSizeIsWhatTheModelsFilesTakeOnDisk)
{
    // The hub's 4-bit weights and tokenizer files of each model.
    const std::pair<LocalAIModel, double> cases[] = {
        {LocalAIModel::Llama1B, 0.704e9}, {LocalAIModel::Llama3B, 1.82e9}, {LocalAIModel::Qwen7B, 4.29e9}};
    for (const auto &[model, storedBytes] : cases) {
        const QString label = approximateDownloadSize(model);
        SCOPED_TRACE(label.toStdString());
        // Drops the label's leading character and splits the rest into number and unit; a unit
        // other than GB is read as MB. A label reading 1.8 GB after that character gives 1.8e9,
        // which is 0.02e9 from the stored 1.82e9 and inside the 5% margin of 0.091e9. A missing
        // part becomes an empty string, so a malformed label fails the comparison instead of
        // indexing out of range.
        const QStringList parts = label.mid(1).split(u' ');
        const double bytes = parts.value(0).toDouble() * (parts.value(1) == QLatin1String("GB") ? 1e9 : 1e6);
        EXPECT_NEAR(bytes, storedBytes, 0.05 * storedBytes);
    }
}

TEST(LocalAIModelTest, NamesAndIds)
{
    EXPECT_EQ(displayName(LocalAIModel::Llama1B), QStringLiteral("Fast"));
    EXPECT_EQ(displayName(LocalAIModel::Llama3B), QStringLiteral("Balanced"));
    EXPECT_EQ(displayName(LocalAIModel::Qwen7B), QStringLiteral("High Quality"));
    EXPECT_EQ(localAIModelFromRawValue(QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit")), LocalAIModel::Qwen7B);
    // The part before the slash belongs to the id; without it nothing matches.
    EXPECT_EQ(localAIModelFromRawValue(QStringLiteral("Qwen2.5-7B-Instruct-4bit")), std::nullopt);
}

TEST(LocalAIModelTest, SaveWritesTheHubId)
{
    // This test has no fixture, so it sets up its own temporary home, which must exist before the
    // first settings write.
    test::TempHome home;
    saveLocalAIModel(LocalAIModel::Llama1B);
    EXPECT_EQ(QSettings().value(kLocalAIModelSetting).toString(), QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit"));
    EXPECT_EQ(loadSavedLocalAIModel(), LocalAIModel::Llama1B);
}

} // namespace
} // namespace quillora
