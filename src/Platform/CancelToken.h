#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A shared cancellation flag. Copies share one state: whoever holds a copy can cancel, and every
// wait that was given a copy ends early. Main thread only.
class CancelToken {
    struct State;

public:
    // A callback registered with subscribe(). It stays registered while the handle lives, and only
    // then: destroying or resetting the handle unregisters it, even while cancel() runs the callbacks.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { reset(); }
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        void reset();

    private:
        friend class CancelToken;
        Subscription(std::weak_ptr<State> state, std::uint64_t id) : m_state(std::move(state)), m_id(id) {}

        std::weak_ptr<State> m_state;
        std::uint64_t m_id = 0;
    };

    CancelToken();

    // Idempotent. Runs the subscribed callbacks once, synchronously, in the order they subscribed.
    void cancel() const;
    bool isCancelled() const;

    // Calls `callback` when the token is cancelled, for as long as the handle lives. Registers nothing
    // (an empty handle) when already cancelled.
    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const;

private:
    std::shared_ptr<State> m_state;
};
