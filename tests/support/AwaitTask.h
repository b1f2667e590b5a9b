#pragma once

#include <QCoroTask>

#include <optional>
#include <utility>

// QCoro::waitFor for results that have no default value (Result<T>): runs the event loop until the
// task is done and gives back its value.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<void> {
        out.emplace(co_await std::move(t));
    }(std::move(task), value));
    return std::move(*value);
}
