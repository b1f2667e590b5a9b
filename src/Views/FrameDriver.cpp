#include "Views/FrameDriver.h"

#include "Views/ViewClock.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Ticks land a little early or late on the clock; a spacing within this of their distance still takes
// every one of them.
constexpr double tickTolerance = 0.005;

} // namespace

FrameDriver::FrameDriver(QQuickItem& item, int spacingMilliseconds) : m_item(item), m_spacing(spacingMilliseconds)
{
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &FrameDriver::emitFrame);
    m_after.setSingleShot(true);
    m_after.setTimerType(Qt::PreciseTimer);
    connect(&m_after, &QTimer::timeout, this, &FrameDriver::frame);
    // The window is the one the item is in by the time its scene change is told.
    connect(&m_item, &QQuickItem::windowChanged, this, &FrameDriver::follow);
    connect(&m_item, &QQuickItem::visibleChanged, this, &FrameDriver::follow);
}

void FrameDriver::start()
{
    if (m_wanted)
        return;
    m_wanted = true;
    follow();
}

void FrameDriver::stop()
{
    m_after.stop();
    m_pace.stop();
    m_sinceFrame.invalidate();
    m_ticked = false;
    if (!m_wanted)
        return;
    m_wanted = false;
    follow();
}

void FrameDriver::setSpacing(int milliseconds)
{
    m_spacing = milliseconds;
}

void FrameDriver::setTicks(ViewClock* ticks)
{
    if (ticks == m_ticks)
        return;
    m_ticks = ticks;
    m_ticked = false;
    if (running())
        connectPace();
}

void FrameDriver::frameAfter(int milliseconds)
{
    m_after.start(std::max(milliseconds, 0));
}

void FrameDriver::follow()
{
    QQuickWindow* shownIn = m_wanted && m_item.isVisible() ? m_item.window() : nullptr;
    if (shownIn == m_window)
        return;
    const bool wasRunning = running();
    m_window = shownIn;
    connectPace();
    // The window's frames come only once it draws one; ticks come anyway.
    if (m_window && !m_ticks)
        m_item.update();
    if (running() != wasRunning)
        emit runningChanged();
}

void FrameDriver::connectPace()
{
    disconnect(m_paced);
    m_paced = {};
    m_pace.stop();
    m_sinceFrame.invalidate();
    m_ticked = false;
    if (!m_window)
        return;
    if (m_ticks)
        m_paced = connect(m_ticks, &ViewClock::ticked, this, &FrameDriver::onTicked);
    else
        // Queued: the render thread tells it, and the item is read on the main thread.
        m_paced =
            connect(m_window, &QQuickWindow::frameSwapped, this, &FrameDriver::onFrameSwapped, Qt::QueuedConnection);
}

void FrameDriver::onTicked()
{
    if (!running() || !m_ticks)
        return;
    const double now = m_ticks->now();
    if (m_ticked && now - m_lastTick < m_spacing / 1000.0 - tickTolerance)
        return;
    m_ticked = true;
    m_lastTick = now;
    emit frame();
}

void FrameDriver::onFrameSwapped()
{
    if (!running() || m_pace.isActive())
        return;
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : m_spacing;
    if (since >= m_spacing)
        emitFrame();
    else
        m_pace.start(int(m_spacing - since));
}

void FrameDriver::emitFrame()
{
    m_sinceFrame.start();
    emit frame();
}
