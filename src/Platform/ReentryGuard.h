#pragma once

#include <memory>

// Tells an object whether it is running inside one of its own entry points (a signal handler, a call
// that may call back), where it must not be deleted at once or must hold back what it reports. Each
// entry point holds a Scope for as long as it runs. A Scope outlives its guard safely: when a callback
// destroys the owner, the Scope's end touches nothing.
class ReentryGuard {
public:
    class Scope {
    public:
        explicit Scope(ReentryGuard& guard) : m_depth(guard.m_depth) { ++*guard.m_depth; }
        ~Scope()
        {
            if (const std::shared_ptr<int> depth = m_depth.lock())
                --*depth;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::weak_ptr<int> m_depth;
    };

    ReentryGuard() = default;
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

    bool isInside() const { return *m_depth > 0; }

private:
    std::shared_ptr<int> m_depth = std::make_shared<int>(0);
};
