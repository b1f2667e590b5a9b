#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A shared cancellation flag. Copies share one state: whoever holds a copy can cancel, and every
// wait that was given a copy ends early. Main thread only.
class CancelToken {
public:
    using CallbackId = std::uint64_t;

    CancelToken();

    // Idempotent. Runs the registered callbacks once, synchronously, in registration order.
    void cancel() const;
    bool isCancelled() const;

    // Registers a callback for the cancel. Returns 0 and registers nothing when already cancelled.
    CallbackId onCancel(std::function<void()> callback) const;
    void removeCallback(CallbackId id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
