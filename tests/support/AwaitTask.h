#pragma once

#include <QCoroTask>
#include <QTest>

#include <memory>
#include <optional>

// Runs the event loop until `task` ends, for at most `timeoutMs` of real time, and yields its result;
// absent when it did not end in time. For tasks that wait on real sockets (a loopback server); time on
// a ManualClock moves only when the test advances it.
template <typename T> std::optional<T> awaitTask(QCoro::Task<T>&& task, int timeoutMs = 20000)
{
    auto result = std::make_shared<std::optional<T>>();
    // The helper coroutine owns the task; if the wait gives up, it still ends safely later.
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<void> {
        out->emplace(co_await running);
    }(std::move(task), result);
    (void)QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs);
    return std::move(*result);
}
