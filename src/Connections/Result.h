#pragma once

#include "Connections/AppError.h"

#include <optional>
#include <utility>
#include <variant>

// The outcome of an operation that can fail with an AppError: a value or the error.
// Operations return it instead of throwing, so failures cross coroutine and signal boundaries as data.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(AppError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const AppError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, AppError> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(AppError error) : m_error(std::move(error)) {}

    static Result success() { return {}; }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const AppError& error() const { return *m_error; }

private:
    std::optional<AppError> m_error;
};
