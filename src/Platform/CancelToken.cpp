/*
 * Keeps the callbacks of all copies of a token in one shared State and runs them on the first
 * cancel(). A Subscription holds only a weak reference and an id, so it does not keep the state
 * alive and may outlive it. While cancel() runs, the list sits in its local variable, and
 * State::firing lets remove() reach it there.
 */
#include "Platform/CancelToken.h"

#include <utility>
#include <vector>

struct CancelToken::State {
    using Entry = std::pair<std::uint64_t, std::function<void()>>;
    bool cancelled = false;
    // Starts at 1 because id 0 marks an empty handle in reset().
    std::uint64_t nextId = 1;
    std::vector<Entry> callbacks;
    std::vector<Entry>* firing = nullptr; // the list cancel() is running, while it runs

    void remove(std::uint64_t id)
    {
        std::erase_if(callbacks, [id](const auto& entry) { return entry.first == id; });
        if (firing) {
            // Blanked, not erased, because cancel() is iterating over this vector. With ids 1, 2
            // and 3, if callback 1 resets handle 2, the loop skips 2 and still runs 3.
            for (auto& entry : *firing)
                if (entry.first == id)
                    entry.second = nullptr;
        }
    }
};

CancelToken::Subscription::Subscription(Subscription&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{}

CancelToken::Subscription& CancelToken::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void CancelToken::Subscription::reset()
{
    if (const auto state = m_state.lock(); state && m_id != 0)
        state->remove(m_id);
    m_state.reset();
    m_id = 0;
}

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run: a nested cancel() then returns at once, and a subscribe() from
    // a callback gets an empty handle.
    m_state->cancelled = true;
    // A callback may drop subscriptions (or the last copy of this token): keep the state alive and
    // honour removals made while the list runs.
    const auto state = m_state;
    auto pending = std::move(state->callbacks);
    state->callbacks.clear();
    state->firing = &pending;
    for (auto& entry : pending) {
        // Moved out first, so a callback that resets its own handle does not destroy the function
        // being executed.
        auto callback = std::move(entry.second);
        entry.second = nullptr;
        if (callback)
            callback();
    }
    state->firing = nullptr;
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

CancelToken::Subscription CancelToken::subscribe(std::function<void()> callback) const
{
    if (m_state->cancelled)
        return {};
    const std::uint64_t id = m_state->nextId++;
    m_state->callbacks.emplace_back(id, std::move(callback));
    return Subscription(m_state, id);
}
