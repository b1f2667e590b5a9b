/*
 * Backs the clock with steady_clock and Qt timers. startTimer() converts seconds to whole
 * milliseconds and returns a QtClockTimer handle; destroying the handle stops the timer.
 */
#include "Platform/SystemClock.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(int milliseconds, bool repeating, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeating);
        m_timer->setInterval(milliseconds);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start();
    }

    ~QtClockTimer() override
    {
        // The handle may be dropped inside the timeout itself: let the event loop delete the QTimer.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    // Has no parent; the destructor is what hands it to deleteLater().
    QTimer* m_timer;
};

} // namespace

double SystemClock::now() const
{
    using namespace std::chrono;
    // Counted from an arbitrary start, so only differences between two calls carry meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<ClockTimer> SystemClock::startTimer(double seconds, bool repeating, std::function<void()> fire)
{
    // NaN, infinity and negative values become 0. The cap below keeps the product at 2,000,000,000
    // ms at most, within int's 2,147,483,647.
    const double clamped = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    const int milliseconds = static_cast<int>(std::lround(std::min(clamped, 2.0e6) * 1000.0));
    return std::make_unique<QtClockTimer>(milliseconds, repeating, std::move(fire));
}
