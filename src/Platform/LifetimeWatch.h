#pragma once

#include <memory>

// Says whether an object that is not a QObject still exists, for code that calls out or waits and
// must not touch the object afterwards if it went meanwhile (QObjects use QPointer). The object holds
// a LifetimeWatch::Source as a member; the code takes a watch from it before it calls out.
//
//   const LifetimeWatch alive = m_lifetime.watch();
//   co_await somethingThatMayDestroyUs();
//   if (alive.expired())
//       co_return;
class LifetimeWatch {
public:
    class Source {
    public:
        Source() = default;
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;

        LifetimeWatch watch() const { return LifetimeWatch(m_token); }
        // Expires every watch now, ahead of the destructor (for an owner whose destructor still calls out).
        void end() { m_token.reset(); }

    private:
        std::shared_ptr<const char> m_token = std::make_shared<const char>();
    };

    // A watch of nothing: expired.
    LifetimeWatch() = default;

    bool expired() const { return m_token.expired(); }

private:
    explicit LifetimeWatch(const std::shared_ptr<const char>& token) : m_token(token) {}

    std::weak_ptr<const char> m_token;
};
