#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::test {

// Runs the event loop until `task` is done and returns its value. QCoro::waitFor
// wants a default-constructible value, which a Result is not.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor([](QCoro::Task<T> awaited, std::optional<T> &into) -> QCoro::Task<> {
        into.emplace(co_await std::move(awaited));
    }(std::move(task), result));
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

} // namespace quillora::test

namespace quillora::test {

// Starts waiting for `task` without blocking; `into` gets its value once it is done.
// The caller keeps `into` alive until then (QTest::qWaitFor on it, say).
template <typename T>
void collectInto(QCoro::Task<T> task, std::optional<T> &into)
{
    [](QCoro::Task<T> awaited, std::optional<T> &result) -> QCoro::Task<> {
        result.emplace(co_await std::move(awaited));
    }(std::move(task), into);
}

} // namespace quillora::test
