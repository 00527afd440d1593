#pragma once

#include "fakerecorderparts.h"
#include "support/qmltesting.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace quillora::test {

// A mix that holds the recorder in `finishing` until the test lets it go, then
// writes its destination as the fake mixer does.
struct HeldMix {
    PendingAccess gate;
    int held = 0;
    bool holding = true; // false lets every later mix through at once

    std::function<QCoro::Task<Result<void, AudioMixer::MixFailure>>(QList<AudioMixer::Track>, QString)> mix();
};

// What the recording views' tests do to a window: find, click, wait.
QQuickItem *itemNamed(QQuickWindow &window, const QString &name);
// Whether the named item is shown: it and every item above it visible.
bool isShown(QQuickWindow &window, const QString &name);
void clickItem(QQuickWindow &window, const QString &name);

} // namespace quillora::test
