#include "Platform/Clock.h"

#include <coroutine>

namespace {

// Resumes the waiting coroutine from whichever comes first, the timer or the cancel; the other is
// disarmed before the resume, so the coroutine is resumed exactly once. The state sits on the heap so
// the awaiter can be moved into the coroutine frame while the callbacks keep pointing at it.
class WaitAwaiter {
public:
    WaitAwaiter(Clock& clock, double seconds, CancelToken cancel)
        : m_state(std::make_unique<State>(clock, seconds, std::move(cancel)))
    {
    }
    WaitAwaiter(WaitAwaiter&&) noexcept = default;
    WaitAwaiter& operator=(WaitAwaiter&&) noexcept = default;

    // Reached before a resume only when the suspended coroutine is destroyed: disarm both sources.
    ~WaitAwaiter()
    {
        if (m_state)
            m_state->cancel.removeCallback(m_state->cancelId);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        State* state = m_state.get();
        state->handle = handle;
        state->cancelId = state->cancel.onCancel([state] { state->finish(false); });
        state->timer = state->clock.startTimer(state->seconds, false, [state] { state->finish(true); });
    }

    bool await_resume() const noexcept { return m_state->elapsed; }

private:
    struct State {
        State(Clock& c, double s, CancelToken t) : clock(c), seconds(s), cancel(std::move(t)) {}

        void finish(bool hasElapsed)
        {
            if (done)
                return;
            done = true;
            elapsed = hasElapsed;
            cancel.removeCallback(cancelId);
            timer.reset();
            handle.resume(); // may destroy this state: touch nothing after it
        }

        Clock& clock;
        double seconds;
        CancelToken cancel;
        CancelToken::CallbackId cancelId = 0;
        std::unique_ptr<ClockTimer> timer;
        std::coroutine_handle<> handle;
        bool done = false;
        bool elapsed = false;
    };

    std::unique_ptr<State> m_state;
};

} // namespace

QCoro::Task<bool> Clock::wait(double seconds, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    co_return co_await WaitAwaiter(*this, seconds, std::move(cancel));
}
