/*
 * Tests the onboarding model without a window: its steps and labels, the size text, the percentage
 * text and how it follows a model download. Downloads run over the fixture's fake runtime, so a
 * test sets progress, holding or failure there before it calls downloadModel(). The answer comes
 * later, so tests wait for it, while the delay before the move to the last step runs on the fake
 * clock and passes only through advance().
 */
#include "app/onboardingmodel.h"

#include "ai/providers/localaimodel.h"
#include "app/quilloraapp.h"
#include "onboardingfixture.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using State = OnboardingModel::ModelState;

class OnboardingModelTest : public test::OnboardingFixture {};

TEST_F(OnboardingModelTest, EachStepHasItsDotsBackAndPrimaryButton)
{
    struct Case {
        int step;
        QList<bool> dots;
        bool showsBack;
        const char *primary;
    };
    const Case cases[] = {
        {0, {true, false, false, false}, false, "Next"},
        {1, {true, true, false, false}, true, "Next"},
        {2, {true, true, true, false}, true, "Next"},
        {3, {true, true, true, true}, true, "Get Started"},
    };
    // goToStep() walks from wherever the previous row ended, so the rows share one model.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        goToStep(c.step);
        ASSERT_EQ(model->step(), c.step);
        EXPECT_EQ(model->litDots(), c.dots);
        EXPECT_EQ(model->showsBack(), c.showsBack);
        EXPECT_EQ(model->primaryLabel(), QString::fromUtf8(c.primary));
    }
}

TEST_F(OnboardingModelTest, BackStopsAtTheWelcomeAndForwardAtTheLastStepWithoutAnApp)
{
    model->goBack();
    EXPECT_EQ(model->step(), 0);

    // Three presses reach step 3 from 0; the other three push against the end.
    for (int press = 0; press < 6; ++press)
        model->goForward();
    EXPECT_EQ(model->step(), 3) << "without an application, Get Started has nothing to switch";
}

TEST_F(OnboardingModelTest, TheTranscriptionStepNamesTheSizeOfTheChosenWhisperModel)
{
    struct Case {
        const char *name;
        QVariant stored; // invalid: nothing stored
        const char *size;
    };
    // The stored name must match in full and in letter case. Anything else falls back to the size
    // of the small model, so "medium" alone gives ~970 MB and not ~3.1 GB.
    const Case cases[] = {
        {"nothing stored", QVariant(), "~970 MB"},
        {"small", QStringLiteral("openai_whisper-small"), "~970 MB"},
        {"medium", QStringLiteral("openai_whisper-medium"), "~3.1 GB"},
        {"large", QStringLiteral("openai_whisper-large-v3_turbo"), "~1.6 GB"},
        {"an unknown name", QStringLiteral("medium"), "~970 MB"},
        {"a name in other letter case", QStringLiteral("OPENAI_WHISPER-MEDIUM"), "~970 MB"},
        {"a number", 2, "~970 MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings outlast a row, so "nothing stored" has to remove the key and not just skip
        // the write.
        if (c.stored.isValid())
            QSettings().setValue(QStringLiteral("whisperModel"), c.stored);
        else
            QSettings().remove(QStringLiteral("whisperModel"));
        EXPECT_EQ(model->transcriptionDetail(),
                  QStringLiteral("Nothing leaves your machine — the model downloads on first use (%1).")
                      .arg(QString::fromUtf8(c.size)));
    }
}

TEST(OnboardingPercentText, IsTheTruncatedPercentageAndZeroForNoNumber)
{
    struct Case {
        double fraction;
        const char *text;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite fractions are held between 0 and 1 and then cut, not rounded: 0.999 is 99.9 percent
    // and gives "99%", 1.5 gives "100%". NaN and both infinities count as no number and give "0%",
    // so positive infinity differs from the huge but finite 1e300.
    const Case cases[] = {
        {0, "0%"},
        {0.009, "0%"},
        {0.5, "50%"},
        {0.999, "99%"},
        {1, "100%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"},
        {infinity, "0%"},
        {-infinity, "0%"},
        {-0.25, "0%"},
        {1.5, "100%"},
        {1e300, "100%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(OnboardingModel::percentText(c.fraction), QString::fromUtf8(c.text));
    }
}

TEST_F(OnboardingModelTest, StepTwoFollowsTheDownloadOfTheChosenModel)
{
    // GIVEN the High Quality model chosen in the settings and a download that stops
    // part of the way
    saveLocalAIModel(LocalAIModel::Qwen7B);
    // Both are set before the download starts. The runtime reports 0.42 and then holds the load,
    // which keeps the Downloading state in place long enough to look at.
    runtime->progressSteps = {0.42};
    runtime->setHoldLoads(true);
    goToStep(2);
    EXPECT_EQ(model->modelState(), State::Offered);

    // WHEN the user downloads it
    model->downloadModel();

    // THEN step 2 shows the progress and the manager's status line, then "Model ready"
    EXPECT_EQ(model->modelState(), State::Downloading);
    EXPECT_EQ(model->downloadStatus(), QStringLiteral("Downloading High Quality model…"));
    // The state changes at once in downloadModel(), but the progress arrives later, hence the
    // wait.
    ASSERT_TRUE(waitUntil([this] { return model->percentText() == QLatin1String("42%"); }));
    EXPECT_DOUBLE_EQ(model->downloadProgress(), 0.42);

    runtime->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([this] { return model->modelState() == State::Ready; }));
}

TEST_F(OnboardingModelTest, AFailedDownloadOffersTheButtonsAgain)
{
    runtime->failLoadsWith = "No space left on device";
    goToStep(2);

    ASSERT_TRUE(downloadToTheEnd());

    EXPECT_EQ(model->modelState(), State::Offered);
    EXPECT_FALSE(manager->isReady());
    EXPECT_EQ(model->step(), 2);
    // Far beyond the 1.5 seconds after which a successful download would move on.
    clock.advance(5s);
    EXPECT_EQ(model->step(), 2) << "a failure does not move on";
}

TEST_F(OnboardingModelTest, AModelThatBecomesReadyOnStepTwoMovesOnAfterOneAndAHalfSeconds)
{
    goToStep(2);
    ASSERT_TRUE(downloadToTheEnd());
    ASSERT_EQ(model->modelState(), State::Ready);

    // The two advances meet the limit exactly: at 1499 ms nothing has moved, at 1500 ms the step
    // changes.
    clock.advance(1499ms);
    EXPECT_EQ(model->step(), 2);
    clock.advance(1ms);
    EXPECT_EQ(model->step(), 3);
}

TEST_F(OnboardingModelTest, TheAdvanceHappensAlsoAfterTheUserWentBack)
{
    goToStep(2);
    ASSERT_TRUE(downloadToTheEnd());

    // Going back does not cancel the pending advance. It also leads to step 3 itself and not one
    // step on, which from the welcome would be step 1.
    model->goBack();
    model->goBack();
    ASSERT_EQ(model->step(), 0);
    clock.advance(1500ms);

    EXPECT_EQ(model->step(), 3);
}

TEST_F(OnboardingModelTest, AModelReadyBeforeStepTwoOrReadyElsewhereDoesNotMoveOn)
{
    struct Case {
        const char *name;
        int stepDuringDownload;
    };
    const Case cases[] = {
        {"ready on the welcome, then step 2 entered", 0},
        {"ready after skipping to the last step, then back to step 2", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a runtime, provider and manager of its own: a manager left ready by the
        // first row would leave the second with no change to ready to observe. The clock is
        // shared, which does no harm as only the time passed since counts.
        auto fakeRuntime = std::make_unique<test::FakeLocalModelRuntime>();
        LocalModelProvider freshProvider(std::move(fakeRuntime),
                                         QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit"));
        LocalModelManager freshManager(freshProvider);
        OnboardingModel onboarding(freshManager, clock);
        while (onboarding.step() < c.stepDuringDownload)
            onboarding.goForward();

        onboarding.downloadModel();
        ASSERT_TRUE(waitUntil([&] { return freshManager.isReady(); }));
        // One of the two loops runs in each row: from 3 back to 2, or from 0 up to 2. The model is
        // ready by then, so step 2 is entered with nothing left to wait for.
        while (onboarding.step() > 2)
            onboarding.goBack();
        while (onboarding.step() < 2)
            onboarding.goForward();

        EXPECT_EQ(onboarding.modelState(), State::Ready);
        clock.advance(5s);
        EXPECT_EQ(onboarding.step(), 2);
    }
}

TEST_F(OnboardingModelTest, GetStartedStoresTheFlagBeforeTheWindowSwitches)
{
    QuilloraApp app;
    model->setApp(&app);
    // Stays invalid until the signal comes. The slot reads the settings while the signal is being
    // sent, so a flag stored after the switch would leave this unequal to true.
    QVariant storedAtSwitch;
    QObject::connect(&app, &QuilloraApp::onboardingCompleteChanged,
                     [&] { storedAtSwitch = QSettings().value(QStringLiteral("onboardingComplete")); });
    goToStep(3);
    EXPECT_FALSE(app.onboardingComplete());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("onboardingComplete"))) << "only Get Started stores it";

    model->goForward();

    EXPECT_TRUE(app.onboardingComplete());
    EXPECT_EQ(storedAtSwitch, QVariant(true));
}

TEST_F(OnboardingModelTest, ADownloadStartedHereGoesOnWhenTheOnboardingEnds)
{
    runtime->setHoldLoads(true);
    goToStep(2);
    model->downloadModel();
    // Makes sure that the load has begun, and is held, before the onboarding goes away.
    ASSERT_TRUE(waitUntil([this] { return runtime->loadCount() == 1; }));

    // The manager and the provider belong to the fixture, so the load can still finish and report
    // to them without the onboarding model.
    model.reset();
    runtime->setHoldLoads(false);

    EXPECT_TRUE(waitUntil([this] { return manager->isReady(); }));
    EXPECT_EQ(manager->status(), QStringLiteral("Model ready"));
}

} // namespace
} // namespace quillora
