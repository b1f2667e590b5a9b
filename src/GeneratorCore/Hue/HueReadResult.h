#pragma once

#include "GeneratorCore/Hue/HueReadFailure.h"

#include <utility>
#include <variant>

// A value read from a Bridge reply, or the reason it could not be read.
template <typename T> class [[nodiscard]] HueReadResult {
public:
    HueReadResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    HueReadResult(HueReadFailure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const HueReadFailure& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, HueReadFailure> m_state;
};
