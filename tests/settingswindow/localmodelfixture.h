#pragma once

#include "ai/providers/fakelocalmodelruntime.h"
#include "ai/providers/localmodelmanager.h"
#include "ai/providers/localmodelprovider.h"
#include "support/waitceiling.h"

#include <QTest>

#include <memory>

namespace quillora::test {

// A local-model manager of its own over the fake on-device runtime, which reports
// its progress in the steps the test sets and holds a load while the test says.
// The provider starts at the Balanced model, as a first run's saved choice is.
struct LocalModelWorld {
    LocalModelWorld()
    {
        auto fakeRuntime = std::make_unique<FakeLocalModelRuntime>();
        runtime = fakeRuntime->state();
        provider = std::make_unique<LocalModelProvider>(std::move(fakeRuntime),
                                                        QStringLiteral("mlx-community/Llama-3.2-3B-Instruct-4bit"));
        manager = std::make_unique<LocalModelManager>(*provider);
    }
    // A load still held would keep the provider's thread, and the provider, waiting.
    ~LocalModelWorld()
    {
        runtime->setHoldLoads(false);
        (void)QTest::qWaitFor([this] { return !manager->isDownloading(); }, test::waitCeiling());
    }

    std::shared_ptr<FakeLocalModelRuntime::State> runtime;
    std::unique_ptr<LocalModelProvider> provider;
    std::unique_ptr<LocalModelManager> manager;
};

} // namespace quillora::test
