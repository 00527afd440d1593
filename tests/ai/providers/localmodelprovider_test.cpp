/*
 * Checks how the local provider loads a model, shares it between requests and queues generations,
 * with a fake in place of the real runtime. A request takes the loaded model, or starts or joins a
 * load, and then waits its turn to generate. The fake answers with model id, instructions and
 * prompt joined by bars, so one string shows which model answered what. Tests steer and inspect it
 * through state shared with the fixture; holding loads or answers stops the work at a known point,
 * so that overlapping calls can be arranged.
 */
#include "ai/providers/localmodelprovider.h"

#include "ai/awaittask.h"
#include "fakelocalmodelruntime.h"
#include "support/waitceiling.h"

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::FakeLocalModelRuntime;

using test::kBalanced;
using test::kFast;

// A local provider over a fake runtime that answers at once unless held.
class LocalModelProviderTest : public ::testing::Test {
protected:
    LocalModelProviderTest()
    {
        auto runtime = std::make_unique<FakeLocalModelRuntime>();
        // Must come before the move below, which leaves the local pointer empty.
        runtime_ = runtime->state();
        provider = std::make_unique<LocalModelProvider>(std::move(runtime), kBalanced);
    }
    ~LocalModelProviderTest() override
    {
        // Runs before any member is destroyed. A test that stopped early may have left work held,
        // and it has to be able to finish when provider goes.
        runtime_->setHoldLoads(false);
        runtime_->setHoldAnswers(false);
    }

    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, test::waitCeiling()); }

    std::shared_ptr<FakeLocalModelRuntime::State> runtime_;
    std::unique_ptr<LocalModelProvider> provider;
};

TEST_F(LocalModelProviderTest, IsConfiguredOnlyOnceItsModelIsOnThisComputer)
{
    EXPECT_EQ(provider->name(), QStringLiteral("Local AI"));
    runtime_->hasModelFiles = false;
    EXPECT_FALSE(provider->isConfigured()) << "no request may download the model unasked";
    runtime_->hasModelFiles = true;
    EXPECT_TRUE(provider->isConfigured());
    EXPECT_FALSE(provider->hasLoadedModel());
    // Asking whether the provider is configured looks for the files and does not load them.
    EXPECT_EQ(runtime_->loadCount(), 0);
}

TEST_F(LocalModelProviderTest, AnswersWithoutDownloadOnlyWithTheModelLoadedOrItsFilesAtHand)
{
    runtime_->hasModelFiles = false;
    EXPECT_FALSE(provider->canAnswerWithoutDownload());
    runtime_->hasModelFiles = true;
    EXPECT_TRUE(provider->canAnswerWithoutDownload());
    EXPECT_EQ(runtime_->loadCount(), 0) << "the question loads nothing";

    ASSERT_TRUE(test::awaitTask(provider->loadModel()).ok());
    // The files vanish after the load, so a true answer can come from the model in memory alone.
    runtime_->hasModelFiles = false;
    EXPECT_TRUE(provider->canAnswerWithoutDownload()) << "a loaded model answers whatever the cache holds";
    // The new id drops the loaded model, and with the files still marked absent neither source is
    // left.
    provider->setModelId(kFast);
    EXPECT_FALSE(provider->canAnswerWithoutDownload()) << "another model would have to be fetched";
}

TEST_F(LocalModelProviderTest, TheFirstRequestLoadsTheModelAtMainAndEachRequestGetsAFreshSession)
{
    const auto first = test::awaitTask(provider->generate(QStringLiteral("Be brief."), QStringLiteral("Hello")));
    const auto second = test::awaitTask(provider->generate(QStringLiteral("Be kind."), QStringLiteral("Again")));

    ASSERT_TRUE(first.ok()) << first.error().description().toStdString();
    EXPECT_EQ(*first, kBalanced + QStringLiteral("|Be brief.|Hello"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, kBalanced + QStringLiteral("|Be kind.|Again"));
    // Two requests but one id and one revision: the second request reused the model of the first,
    // while the differing instructions in the answers show that the session was not reused.
    EXPECT_EQ(runtime_->loadedIds, std::vector<std::string>{kBalanced.toStdString()});
    EXPECT_EQ(runtime_->revisions, std::vector<std::string>{"main"});
    EXPECT_TRUE(provider->hasLoadedModel());
}

TEST_F(LocalModelProviderTest, EveryRequestUsesTheFixedGenerationSettings)
{
    ASSERT_TRUE(test::awaitTask(provider->generate(QString(), QStringLiteral("p"))).ok());

    // One request was made, so the front entry is the one under test.
    const LocalGenerationParameters used = runtime_->requests.front().parameters;
    EXPECT_EQ(used.maxNewTokens, 2048);
    EXPECT_DOUBLE_EQ(used.temperature, 0.6);
    EXPECT_DOUBLE_EQ(used.topP, 1.0);
    EXPECT_EQ(used.topK, 0);
    EXPECT_DOUBLE_EQ(used.minP, 0.0);
    EXPECT_FALSE(used.repetitionPenalty || used.presencePenalty || used.frequencyPenalty);
    EXPECT_EQ(used.penaltyContextTokens, 20);
    EXPECT_FALSE(used.maxKVTokens || used.kvBits);
    EXPECT_EQ(used.kvGroupSize, 64);
    EXPECT_EQ(used.quantizedKVStart, 0);
    EXPECT_EQ(used.prefillStepTokens, 512);
}

TEST_F(LocalModelProviderTest, FiveConcurrentRequestsWithNoModelShareOneLoad)
{
    runtime_->setHoldLoads(true);
    // Sized before the loop because each slot is filled later through a reference; growing the
    // vector meanwhile would leave earlier ones dangling.
    std::vector<std::optional<Result<QString, AIProviderError>>> answers(5);
    for (int i = 0; i < 5; ++i)
        test::collectInto(provider->generate(QStringLiteral("s"), QStringLiteral("chunk %1").arg(i)), answers[i]);
    ASSERT_TRUE(waitUntil([&] { return runtime_->loadCount() == 1; }));

    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto &answer) { return answer.has_value(); });
    }));

    // Counted again after all the answers are in, since a second load could have started after the
    // first wait.
    EXPECT_EQ(runtime_->loadCount(), 1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(answers[i]->ok());
        // Sharing the load must not mix up the callers: slot 3, for example, has to end in
        // "|s|chunk 3".
        EXPECT_EQ(answers[i]->value(), kBalanced + QStringLiteral("|s|chunk %1").arg(i));
    }
}

TEST_F(LocalModelProviderTest, GenerationsRunOneAtATimeInTheOrderAsked)
{
    // With the model loaded beforehand, what follows is about the queue of generations and not
    // about waiting for a load.
    ASSERT_TRUE(test::awaitTask(provider->loadModel()).ok());
    runtime_->setHoldAnswers(true);
    std::vector<std::optional<Result<QString, AIProviderError>>> answers(3);
    for (int i = 0; i < 3; ++i)
        test::collectInto(provider->generate(QStringLiteral("s"), QString::number(i)), answers[i]);
    ASSERT_TRUE(waitUntil([&] { return runtime_->requestCount() == 1; }));
    // The count has already reached 1, so this pause gives a second generation time to start
    // wrongly.
    QTest::qWait(50);
    EXPECT_EQ(runtime_->requestCount(), 1) << "the others wait their turn";

    runtime_->setHoldAnswers(false);
    // Generations finish in the order asked, so the last answer implies the other two.
    ASSERT_TRUE(waitUntil([&] { return answers[2].has_value(); }));

    // The fake's own record of overlap covers the whole run, including the time after the release,
    // which the count above cannot.
    EXPECT_EQ(runtime_->mostAnswersAtOnce, 1);
    std::vector<std::string> order;
    for (const auto &request : runtime_->requests)
        order.push_back(request.message);
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(LocalModelProviderTest, SwitchingAndLoadingNeverWaitBehindQueuedGenerations)
{
    ASSERT_TRUE(test::awaitTask(provider->loadModel()).ok());
    runtime_->setHoldAnswers(true);
    std::vector<std::optional<Result<QString, AIProviderError>>> answers(2);
    for (int i = 0; i < 2; ++i)
        test::collectInto(provider->generate(QStringLiteral("s"), QString::number(i)), answers[i]);
    // Now request 0 is running and held, and request 1 is queued behind it.
    ASSERT_TRUE(waitUntil([&] { return runtime_->requestCount() == 1; }));

    provider->setModelId(kFast);
    // If loading shared the queue with generations, this would be stuck behind the held answer and
    // never get its model.
    const auto loaded = test::awaitTask(provider->loadModel());

    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(runtime_->loadedIds.back(), kFast.toStdString());
    EXPECT_FALSE(answers[0].has_value()) << "the running generation is still held";

    runtime_->setHoldAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return answers[1].has_value(); }));
    // Both were asked of the model that was loaded when they started.
    EXPECT_EQ(answers[0]->value(), kBalanced + QStringLiteral("|s|0"));
    // Request 1 began to generate after the switch to kFast, yet it answers from kBalanced, so a
    // request settles on its model before it joins the queue.
    EXPECT_EQ(answers[1]->value(), kBalanced + QStringLiteral("|s|1"));
}

TEST_F(LocalModelProviderTest, SetModelIdDropsTheModelOnlyForAnotherId)
{
    ASSERT_TRUE(test::awaitTask(provider->loadModel()).ok());

    // Setting the id already in use must change nothing, since a reload would be costly.
    provider->setModelId(kBalanced);
    EXPECT_TRUE(provider->hasLoadedModel());
    provider->setModelId(kFast);
    EXPECT_FALSE(provider->hasLoadedModel());

    const auto answer = test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p")));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, kFast + QStringLiteral("|s|p"));
    EXPECT_EQ(runtime_->loadCount(), 2);
}

TEST_F(LocalModelProviderTest, ALoadThatEndsAfterASwitchIsNotKeptForTheNewModel)
{
    runtime_->setHoldLoads(true);
    std::optional<Result<QString, AIProviderError>> early;
    test::collectInto(provider->generate(QStringLiteral("s"), QStringLiteral("early")), early);
    ASSERT_TRUE(waitUntil([&] { return runtime_->loadCount() == 1; }));

    // Changes the id while the load of the old model is still under way.
    provider->setModelId(kFast);
    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([&] { return early.has_value(); }));

    // The early request still gets the model it asked for, although the provider has moved on.
    EXPECT_EQ(early->value(), kBalanced + QStringLiteral("|s|early"));
    // The finished load belongs to the old id. Keeping it would let the next request for kFast be
    // answered by kBalanced.
    EXPECT_FALSE(provider->hasLoadedModel());
    const auto later = test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("later")));
    EXPECT_EQ(later.value(), kFast + QStringLiteral("|s|later"));
}

TEST_F(LocalModelProviderTest, AFailedLoadIsPassedOnAndTheNextRequestTriesAgain)
{
    runtime_->failLoadsWith = "No space left on device";

    const auto failed = test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p")));

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, AIProviderError::Kind::LocalModel);
    // The runtime's message is passed on unchanged, with no prefix.
    EXPECT_EQ(failed.error().description(), QStringLiteral("No space left on device"));
    EXPECT_FALSE(provider->hasLoadedModel());

    runtime_->failLoadsWith.clear();
    EXPECT_TRUE(test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p"))).ok());
    // A failure is not remembered: the second request starts a load of its own, which makes 2.
    EXPECT_EQ(runtime_->loadCount(), 2);
}

TEST_F(LocalModelProviderTest, AFailedAnswerKeepsTheModelLoaded)
{
    runtime_->failAnswersWith = "The prompt is longer than the model's context";

    const auto failed = test::awaitTask(provider->generate(QStringLiteral("s"), QStringLiteral("p")));

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().description(), QStringLiteral("The prompt is longer than the model's context"));
    // A failed answer says nothing about the model itself, so the next request need not load it
    // again.
    EXPECT_TRUE(provider->hasLoadedModel());
}

TEST_F(LocalModelProviderTest, ProgressReachesEveryCallerOfALoadOnTheGuiThread)
{
    runtime_->progressSteps = {0.1, 0.6, 1.0};
    runtime_->setHoldLoads(true);
    std::vector<double> first;
    std::vector<double> second;
    bool onGuiThread = true;
    // Makes a callback that appends to the given vector. The thread flag is combined with its old
    // value, so a single report on a wrong thread keeps it false to the end.
    const auto listener = [&](std::vector<double> &into) {
        return [&into, &onGuiThread](double fraction) {
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            into.push_back(fraction);
        };
    };
    std::optional<Result<LocalModelProvider::LoadedModel, AIProviderError>> a;
    std::optional<Result<LocalModelProvider::LoadedModel, AIProviderError>> b;
    test::collectInto(provider->loadModel(listener(first)), a);
    // Joins the load that the first call began, with a listener of its own.
    test::collectInto(provider->loadModel(listener(second)), b);
    // The reports arrive while the load is held, so both callers are still waiting when the load
    // is released.
    ASSERT_TRUE(waitUntil([&] { return first.size() == 3; }));
    runtime_->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([&] { return a.has_value() && b.has_value(); }));

    EXPECT_EQ(first, (std::vector<double>{0.1, 0.6, 1.0}));
    // The second caller joined before the first report was delivered, so it gets the full list
    // too.
    EXPECT_EQ(second, (std::vector<double>{0.1, 0.6, 1.0}));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(a->value(), b->value()) << "one model for both";

    std::vector<double> afterLoad;
    ASSERT_TRUE(test::awaitTask(provider->loadModel(listener(afterLoad))).ok());
    EXPECT_TRUE(afterLoad.empty()) << "a loaded model comes back with no reports";
}

struct Topic {
    std::string topic;
};
// nlohmann/json finds this function by argument-dependent lookup, so it must stay in the namespace
// of Topic. Both a missing "topic" and a value that is not a string make it throw.
void from_json(const nlohmann::json &json, Topic &topic) { json.at("topic").get_to(topic.topic); }

TEST_F(LocalModelProviderTest, GenerateJsonAddsTheJsonSentenceToTheInstructions)
{
    // The fake echoes its input, so the answer is not JSON and must fail to decode,
    // while the instructions it saw show the sentence.
    const auto decoded = test::awaitTask(provider->generateJSON<Topic>(QStringLiteral("Classify."), QStringLiteral("x")));

    ASSERT_FALSE(decoded.ok());
    // The generation itself succeeded, so the error is of the decoding kind and not the LocalModel
    // kind of a failed load.
    EXPECT_EQ(decoded.error().kind, AIProviderError::Kind::DecodingError);
    // The sentence follows the caller's instructions after a blank line, and the prompt checked
    // below is left as it was.
    EXPECT_EQ(runtime_->requests.front().instructions,
              "Classify.\n\nRespond with valid JSON only. No markdown code fences. No prose before or after the JSON.");
    EXPECT_EQ(runtime_->requests.front().message, "x");
}

} // namespace
} // namespace quillora
