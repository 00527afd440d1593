#pragma once

#include "support/waitceiling.h"

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace quillora::test {

// Runs the event loop until `task` finishes and returns its value, or nothing when it
// has not finished within `timeoutMs`. Unlike QCoro::waitFor it takes results without
// a default constructor, such as Result.
template <typename T>
std::optional<T> awaitTaskWithin(QCoro::Task<T> task, int timeoutMs = test::waitCeiling())
{
    std::optional<T> result;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    auto continuation = task.then([&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result;
}

} // namespace quillora::test
