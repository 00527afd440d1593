#pragma once

#include "ai/providers/fakelocalmodelruntime.h"
#include "ai/providers/localmodelmanager.h"
#include "ai/providers/localmodelprovider.h"
#include "app/onboardingmodel.h"
#include "player/fakeclock.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QTest>

#include <memory>

namespace quillora::test {

// An onboarding over a local-model manager of its own, whose runtime the test holds
// and fails at will, and a clock that moves only when the test advances it. The
// manager's provider is set to the Balanced model.
class OnboardingFixture : public TempHomeTest {
protected:
    OnboardingFixture()
    {
        auto fakeRuntime = std::make_unique<FakeLocalModelRuntime>();
        runtime = fakeRuntime->state();
        provider = std::make_unique<LocalModelProvider>(std::move(fakeRuntime),
                                                 QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit"));
        manager = std::make_unique<LocalModelManager>(*provider);
        model = std::make_unique<OnboardingModel>(*manager, clock);
    }
    // A load still held would keep the provider's thread, and the provider, waiting.
    ~OnboardingFixture() override
    {
        runtime->setHoldLoads(false);
        waitUntil([this] { return !manager->isDownloading(); });
    }

    static bool waitUntil(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, test::waitCeiling()); }

    void goToStep(int step)
    {
        while (model->step() < step)
            model->goForward();
        while (model->step() > step)
            model->goBack();
    }
    // Downloads the model through the onboarding and waits for the manager's answer.
    bool downloadToTheEnd()
    {
        model->downloadModel();
        return waitUntil([this] { return !manager->isDownloading(); });
    }

    FakeClock clock;
    std::shared_ptr<FakeLocalModelRuntime::State> runtime;
    std::unique_ptr<LocalModelProvider> provider;
    std::unique_ptr<LocalModelManager> manager;
    std::unique_ptr<OnboardingModel> model;
};

} // namespace quillora::test
