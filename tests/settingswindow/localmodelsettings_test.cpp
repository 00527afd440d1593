#include "localmodelfixture.h"
#include "settingsviewfixture.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/memorykeystore.h"
#include "settingswindow/localmodelsettingsmodel.h"
#include "settingswindow/preferredprovidermodel.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

const QString balancedId = QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit");
const QString qualityId = QStringLiteral("mlx-community/Qwen2.5-7B-Instruct-4bit");

// The Local AI section over a manager of its own.
class LocalModelSettingsTest : public test::SettingsWindowTest {
protected:
    void open()
    {
        model = std::make_unique<LocalModelSettingsModel>(*world.manager);
        QObject::connect(model.get(), &LocalModelSettingsModel::managerChanged, model.get(), [this] {
            if (percents.isEmpty() || percents.last() != model->percentText())
                percents.append(model->percentText());
        });
    }
    bool downloadEnds() { return waitUntil([this] { return !world.manager->isDownloading(); }); }

    test::LocalModelWorld world;
    std::unique_ptr<LocalModelSettingsModel> model;
    QStringList percents;
};

TEST_F(LocalModelSettingsTest, AFirstRunOffersTheBalancedModelAndStartsNothing)
{
    open();

    EXPECT_EQ(model->modelLabels(), (QStringList{"Fast (~700 MB)", "Balanced (~1.8 GB)", "High Quality (~4.3 GB)"}));
    EXPECT_EQ(model->selectedModelIndex(), 1);
    EXPECT_EQ(model->selectedModelDescription(), QStringLiteral("Recommended. Reliable on briefs, synthesis, and chat."));
    EXPECT_FALSE(model->isReady());
    EXPECT_FALSE(model->isDownloading());
    EXPECT_EQ(model->downloadButtonLabel(), QStringLiteral("Download Model"));
    EXPECT_EQ(model->status(), QString());
    EXPECT_EQ(world.runtime->loadCount(), 0);
}

TEST_F(LocalModelSettingsTest, DownloadCountsUpThenShowsTheReadyModel)
{
    world.runtime->progressSteps = {0.25, 0.5, 0.999};
    world.runtime->setHoldLoads(true);
    open();

    model->downloadModel();

    EXPECT_TRUE(model->isDownloading()) << "the picker and the button wait for it";
    ASSERT_TRUE(waitUntil([this] { return model->percentText() == QLatin1String("99%"); }));
    EXPECT_EQ(percents, (QStringList{"0%", "25%", "50%", "99%"}));
    EXPECT_DOUBLE_EQ(model->downloadProgress(), 0.999);
    EXPECT_EQ(model->status(), QStringLiteral("Downloading Balanced model…"));

    world.runtime->setHoldLoads(false);
    ASSERT_TRUE(downloadEnds());
    EXPECT_TRUE(model->isReady());
    EXPECT_EQ(model->downloadButtonLabel(), QStringLiteral("Redownload Model"));
    EXPECT_EQ(model->status(), QStringLiteral("Model ready"));
}

TEST_F(LocalModelSettingsTest, AnotherModelSwitchesAtOnceAndIsSaved)
{
    open();
    model->downloadModel();
    ASSERT_TRUE(downloadEnds());
    ASSERT_EQ(world.manager->loadedModelId(), balancedId);
    world.runtime->setHoldLoads(true);

    model->setSelectedModelIndex(2);

    ASSERT_TRUE(waitUntil([this] { return model->isDownloading(); }));
    EXPECT_FALSE(model->isReady()) << "the badge goes";
    EXPECT_EQ(loadSavedLocalAIModel(), LocalAIModel::Qwen7B);
    EXPECT_EQ(world.provider->modelId(), qualityId);
    world.runtime->setHoldLoads(false);
    ASSERT_TRUE(downloadEnds());
    EXPECT_EQ(world.manager->loadedModelId(), qualityId);
}

TEST_F(LocalModelSettingsTest, TheLoadedModelIsNotLoadedAgain)
{
    // Loaded by the onboarding; another model saved since.
    world.manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(downloadEnds());
    saveLocalAIModel(LocalAIModel::Qwen7B);
    open();
    ASSERT_EQ(model->selectedModelIndex(), 2);
    const int loads = world.runtime->loadCount();

    model->setSelectedModelIndex(1);

    EXPECT_FALSE(model->isDownloading());
    EXPECT_EQ(world.runtime->loadCount(), loads);
    EXPECT_EQ(loadSavedLocalAIModel(), LocalAIModel::Qwen7B) << "nothing is switched, so nothing is saved";
}

TEST_F(LocalModelSettingsTest, AFailedDownloadSaysSoAndCanBeTriedAgain)
{
    world.runtime->failLoadsWith = "No space left on device";
    open();

    model->downloadModel();
    ASSERT_TRUE(downloadEnds());

    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Download failed: "))) << model->status().toStdString();
    EXPECT_FALSE(model->isDownloading());
    EXPECT_FALSE(model->isReady());
    EXPECT_EQ(model->downloadButtonLabel(), QStringLiteral("Download Model"));
}

TEST_F(LocalModelSettingsTest, TheButtonDownloadsTheSavedModelWhateverThePickerShows)
{
    open();
    // Saved elsewhere since this window opened: the picker still shows Balanced.
    saveLocalAIModel(LocalAIModel::Llama1B);

    model->downloadModel();

    EXPECT_EQ(model->selectedModelIndex(), 1);
    EXPECT_EQ(model->status(), QStringLiteral("Downloading Fast model…"));
    ASSERT_TRUE(downloadEnds());
    EXPECT_EQ(world.manager->loadedModelId(), QStringLiteral("mlx-community/Llama-3.2-1B-Instruct-4bit"));
}

TEST_F(LocalModelSettingsTest, ANewManagerIsNotReadyEvenWithTheFilesOnDisk)
{
    world.runtime->hasModelFiles = true;
    open();
    EXPECT_FALSE(model->isReady());
    EXPECT_EQ(model->downloadButtonLabel(), QStringLiteral("Download Model"));
}

// The provider picker over an AI manager of its own.
class PreferredProviderTest : public test::SettingsWindowTest {
protected:
    std::unique_ptr<AIManager> launch()
    {
        return std::make_unique<AIManager>(keys, std::make_unique<test::FakeLocalModelRuntime>());
    }

    MemoryKeyStore keys;
};

TEST_F(PreferredProviderTest, AChoiceBecomesEveryRoutesFirstInThreeChangesAndIsNotKept)
{
    auto manager = launch();
    PreferredProviderModel model(*manager);
    EXPECT_EQ(model.providerLabels(), (QStringList{"OpenAI", "Anthropic", "Gemini", "Local AI"}));
    EXPECT_EQ(model.preferredIndex(), 1) << "the synthesis route, Anthropic";
    std::vector<ProviderRouting> seen;
    QObject::connect(manager.get(), &AIManager::routingChanged, [&] { seen.push_back(manager->routing()); });

    // The local model is offered though none is downloaded.
    model.setPreferredIndex(3);

    using T = AIProviderType;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (ProviderRouting{T::Gemini, T::Local, T::OpenAI}));
    EXPECT_EQ(seen[1], (ProviderRouting{T::Local, T::Local, T::OpenAI}));
    EXPECT_EQ(seen[2], (ProviderRouting{T::Local, T::Local, T::Local}));
    EXPECT_EQ(model.preferredIndex(), 3);

    model.setPreferredIndex(2);
    auto restarted = launch();
    EXPECT_EQ(PreferredProviderModel(*restarted).preferredIndex(), 1) << "a restart shows Anthropic again";
}

} // namespace
} // namespace quillora
