/*
 * Drives the model manager through downloads, cancels and switches, and checks what it shows:
 * status text, progress, readiness and the saved choice. The manager works through the provider,
 * which owns the runtime, so a finished download is a model held by the provider. Tests steer the
 * fake runtime through its shared state: holding loads freezes a download midway, releasing them
 * lets it end. The manager's signals fill two lists that show the order of events, and waits keep
 * the Qt event loop running meanwhile.
 */
#include "ai/providers/localmodelmanager.h"
#include "ai/providers/localmodelprovider.h"

#include "ai/awaittask.h"
#include "fakelocalmodelruntime.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::FakeLocalModelRuntime;

using test::kBalanced;
using test::kQuality;

// A manager over a local provider set to the Balanced model, with a fake runtime.
class LocalModelManagerTest : public test::TempHomeTest {
protected:
    LocalModelManagerTest()
    {
        auto runtime = std::make_unique<FakeLocalModelRuntime>();
        // The state is fetched before the runtime is moved into the provider; afterwards this
        // shared pointer is the test's way to reach the fake.
        runtime_ = runtime->state();
        provider = std::make_unique<LocalModelProvider>(std::move(runtime), kBalanced);
        manager = std::make_unique<LocalModelManager>(*provider);
        // The status is read inside the handler, so the list keeps the text as it stood at each
        // signal, including states that are gone by the time a test looks.
        QObject::connect(manager.get(), &LocalModelManager::statusChanged, [this] { statuses.append(manager->status()); });
        QObject::connect(manager.get(), &LocalModelManager::downloadProgressChanged,
                         [this] { progress.push_back(manager->downloadProgress()); });
    }
    ~LocalModelManagerTest() override
    {
        // A failed ASSERT can leave a load held. It is released and waited for here, while the
        // members still exist: progress and statuses are destroyed before manager, so a later
        // signal would write into dead lists.
        runtime_->setHoldLoads(false);
        waitUntil([this] { return !manager->isDownloading(); });
    }

    // Returns false when the ceiling passes first, so callers must check the result.
    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, test::waitCeiling()); }
    bool waitForDownloadToEnd()
    {
        return waitUntil([this] { return !manager->isDownloading(); });
    }

    std::shared_ptr<FakeLocalModelRuntime::State> runtime_;
    std::unique_ptr<LocalModelProvider> provider;
    // Declared after provider, on which it is built, so it is destroyed first.
    std::unique_ptr<LocalModelManager> manager;
    QStringList statuses;
    std::vector<double> progress;
};

TEST_F(LocalModelManagerTest, StartsIdle)
{
    EXPECT_FALSE(manager->isDownloading());
    EXPECT_EQ(manager->downloadProgress(), 0.0);
    EXPECT_EQ(manager->status(), QString());
    EXPECT_FALSE(manager->isReady());
    EXPECT_EQ(manager->loadedModelId(), QString());
}

TEST_F(LocalModelManagerTest, ADownloadReportsItsProgressThenModelReady)
{
    runtime_->progressSteps = {0.25, 0.5, 1.0};
    // The fake reports its steps and then holds, which leaves the load unfinished with all its
    // progress delivered.
    runtime_->setHoldLoads(true);

    manager->downloadModel(LocalAIModel::Llama3B);

    // No event has been processed since the call, so the manager must have switched to downloading
    // before downloadModel returned.
    EXPECT_TRUE(manager->isDownloading());
    EXPECT_EQ(manager->status(), QStringLiteral("Downloading Balanced model\u2026"));
    ASSERT_TRUE(waitUntil([this] { return progress.size() == 3; }));
    // A progress of 1.0 is not the end: the manager stays busy and not ready until the load itself
    // returns.
    EXPECT_TRUE(manager->isDownloading());
    EXPECT_FALSE(manager->isReady());

    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitForDownloadToEnd());

    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 1.0}));
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
    EXPECT_TRUE(manager->isReady());
    EXPECT_EQ(manager->loadedModelId(), kBalanced);
    EXPECT_TRUE(provider->hasLoadedModel());
}

// Cancel stops a download that takes minutes: the manager is idle at once, the load
// ends at its next step, and a later download starts a load of its own.
TEST_F(LocalModelManagerTest, ACancelledDownloadIsIdleAtOnceAndTheNextStartsAfresh)
{
    runtime_->setHoldLoads(true);
    manager->downloadModel(LocalAIModel::Llama3B);
    // The load must have begun before the cancel, or the test would not cover stopping a running
    // one.
    ASSERT_TRUE(waitUntil([this] { return runtime_->loadCount() == 1; }));

    manager->cancelDownload();

    EXPECT_FALSE(manager->isDownloading());
    EXPECT_EQ(manager->status(), QStringLiteral("Download cancelled"));
    EXPECT_EQ(manager->downloadProgress(), 0.0);
    // The load stops by itself, though nothing releases it, and changes nothing shown.
    ASSERT_TRUE(waitUntil([this] { return runtime_->endedLoadCount() == 1; }));
    // Delivers what the ended load may have queued, so a late change of status would show in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->isReady());
    EXPECT_FALSE(provider->hasLoadedModel());
    EXPECT_EQ(manager->status(), QStringLiteral("Download cancelled"));

    runtime_->setHoldLoads(false);
    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitForDownloadToEnd());
    // One load was cancelled and one is new; the second download did not pick up the first.
    EXPECT_EQ(runtime_->loadCount(), 2);
    EXPECT_TRUE(manager->isReady());
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
}

TEST_F(LocalModelManagerTest, TwoQuickDownloadsMakeOneLoad)
{
    runtime_->setHoldLoads(true);
    manager->downloadModel(LocalAIModel::Llama3B);
    // Asks for a different model on purpose: while a download runs, even that request is dropped
    // rather than queued.
    manager->downloadModel(LocalAIModel::Qwen7B);

    EXPECT_EQ(manager->status(), QStringLiteral("Downloading Balanced model\u2026")) << "the second call changes nothing";
    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitForDownloadToEnd());

    EXPECT_EQ(runtime_->loadCount(), 1);
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Downloading Balanced model\u2026"), QStringLiteral("Model ready")}));
}

TEST_F(LocalModelManagerTest, ADownloadOfTheLoadedModelIsReadyAtOnce)
{
    // Loads through the provider, behind the manager's back, so the manager has to find out that
    // the model is already there.
    ASSERT_TRUE(test::awaitTask(provider->loadModel()).ok());
    // Set after the first load, so a needless second one would leave 0.5 in progress.
    runtime_->progressSteps = {0.5};

    manager->downloadModel(LocalAIModel::Llama3B);

    EXPECT_FALSE(manager->isDownloading());
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
    EXPECT_TRUE(manager->isReady());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(runtime_->loadCount(), 1);
}

TEST_F(LocalModelManagerTest, AFailedDownloadShowsTheReasonAndAllowsAnotherTry)
{
    runtime_->failLoadsWith = "The model hub could not be reached";

    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitForDownloadToEnd());

    // The status is a fixed prefix followed by the runtime's own message.
    EXPECT_EQ(manager->status(), QStringLiteral("Download failed: The model hub could not be reached"));
    EXPECT_FALSE(manager->isReady());
    EXPECT_EQ(manager->loadedModelId(), QString());

    runtime_->failLoadsWith.clear();
    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitForDownloadToEnd());
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
    // The failed load counts too: one failure and one success make 2.
    EXPECT_EQ(runtime_->loadCount(), 2);
}

TEST_F(LocalModelManagerTest, AFailedDownloadAfterASwitchLeavesReadyFalse)
{
    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitForDownloadToEnd());
    ASSERT_TRUE(manager->isReady());
    runtime_->failLoadsWith = "disk full";

    // The task of the switch can finish before the download it starts, so the end of the download
    // is awaited separately.
    test::awaitTask(manager->switchModel(LocalAIModel::Qwen7B));
    ASSERT_TRUE(waitForDownloadToEnd());

    EXPECT_EQ(manager->status(), QStringLiteral("Download failed: disk full"));
    EXPECT_FALSE(manager->isReady());
    // The switch gave up the Balanced model before the new load failed, so the id is empty and
    // does not fall back to the old one.
    EXPECT_EQ(manager->loadedModelId(), QString());
}

TEST_F(LocalModelManagerTest, ASwitchToTheLoadedModelKeepsItAndStillPassesThroughDownloading)
{
    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitForDownloadToEnd());
    // Drops the messages of the first download, so that the list compared below holds those of the
    // switch alone.
    statuses.clear();
    std::vector<bool> readiness;
    QObject::connect(manager.get(), &LocalModelManager::isReadyChanged, [&] { readiness.push_back(manager->isReady()); });

    test::awaitTask(manager->switchModel(LocalAIModel::Llama3B));
    ASSERT_TRUE(waitForDownloadToEnd());

    // Readiness falls and rises again although the model stays in memory; the load count of 1
    // below shows that nothing was loaded anew.
    EXPECT_EQ(readiness, (std::vector<bool>{false, true}));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Downloading Balanced model\u2026"), QStringLiteral("Model ready")}));
    EXPECT_EQ(runtime_->loadCount(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("localAIModel")).toString(), kBalanced);
}

TEST_F(LocalModelManagerTest, ASwitchSavesTheChoiceAndLoadsTheNewModel)
{
    test::awaitTask(manager->switchModel(LocalAIModel::Qwen7B));
    ASSERT_TRUE(waitForDownloadToEnd());

    EXPECT_EQ(QSettings().value(QStringLiteral("localAIModel")).toString(), kQuality);
    EXPECT_EQ(provider->modelId(), kQuality);
    EXPECT_EQ(manager->loadedModelId(), kQuality);
    // The provider started out set to the Balanced model, but no load of it appears: setting an id
    // does not load it.
    EXPECT_EQ(runtime_->loadedIds, std::vector<std::string>{kQuality.toStdString()});
}

TEST_F(LocalModelManagerTest, ASwitchDuringADownloadWaitsForItAndEndsWithTheNewModel)
{
    runtime_->setHoldLoads(true);
    manager->downloadModel(LocalAIModel::Llama3B);
    ASSERT_TRUE(waitUntil([this] { return runtime_->loadCount() == 1; }));

    std::optional<std::monostate> switched;
    // The lambda captures nothing and takes what it needs as parameters. The closure is gone after
    // this statement while the coroutine is still suspended, so captures would dangle; the
    // parameters refer to objects that outlive it. QCoro starts the coroutine at once and lets it
    // run on after its task is dropped, and the optional marks its end.
    [](LocalModelManager &m, std::optional<std::monostate> &done) -> QCoro::Task<> {
        QCoro::Task<> switching = m.switchModel(LocalAIModel::Qwen7B);
        co_await std::move(switching);
        done.emplace();
    }(*manager, switched);
    // Runs the event loop for 30 ms, giving a switch that failed to wait the chance to show
    // itself.
    QTest::qWait(30);
    EXPECT_FALSE(switched.has_value()) << "the switch waits for the running download";
    EXPECT_EQ(provider->modelId(), kBalanced);

    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([&] { return switched.has_value(); }));
    ASSERT_TRUE(waitForDownloadToEnd());

    // The first download ran to its end and was not cancelled, so both ids appear, in the order
    // asked.
    EXPECT_EQ(runtime_->loadedIds, (std::vector<std::string>{kBalanced.toStdString(), kQuality.toStdString()}));
    EXPECT_EQ(QSettings().value(QStringLiteral("localAIModel")).toString(), kQuality);
    EXPECT_EQ(manager->loadedModelId(), kQuality);
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
    const auto answer = test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p")));
    // The fake puts the id of the answering model first, which shows that the provider really uses
    // the new one.
    EXPECT_EQ(answer.value(), kQuality + QStringLiteral("|s|p"));
}

TEST_F(LocalModelManagerTest, AnAnswerThatLoadsTheModelByItselfLeavesTheManagerIdle)
{
    ASSERT_TRUE(test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p"))).ok());

    // The provider does hold a model now, but the manager's readiness follows its own downloads
    // and switches, so it does not change.
    EXPECT_FALSE(manager->isReady());
    EXPECT_EQ(manager->status(), QString());
    EXPECT_TRUE(statuses.isEmpty());
}

} // namespace
} // namespace quillora
