#include "Platform/CancelToken.h"

#include <utility>
#include <vector>

struct CancelToken::State {
    using Entry = std::pair<CallbackId, std::function<void()>>;
    bool cancelled = false;
    CallbackId nextId = 1;
    std::vector<Entry> callbacks;
    std::vector<Entry>* firing = nullptr; // the list cancel() is running, while it runs
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A callback may resume a coroutine that removes other callbacks (or drops the last copy of this
    // token): keep the state alive and honour removals made while the list runs.
    const auto state = m_state;
    auto pending = std::move(state->callbacks);
    state->callbacks.clear();
    state->firing = &pending;
    for (auto& entry : pending) {
        auto callback = std::move(entry.second);
        entry.second = nullptr;
        if (callback)
            callback();
    }
    state->firing = nullptr;
}

bool CancelToken::isCancelled() const { return m_state->cancelled; }

CancelToken::CallbackId CancelToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled)
        return 0;
    const CallbackId id = m_state->nextId++;
    m_state->callbacks.emplace_back(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(CallbackId id) const
{
    if (id == 0)
        return;
    std::erase_if(m_state->callbacks, [id](const auto& entry) { return entry.first == id; });
    if (m_state->firing) {
        for (auto& entry : *m_state->firing)
            if (entry.first == id)
                entry.second = nullptr;
    }
}
