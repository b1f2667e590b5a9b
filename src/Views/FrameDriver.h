#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

class QQuickItem;
class ViewClock;

// Paces the frames of one drawn item, so that every item asks for frames the same way. While the item
// moves (start() until stop()) and is visible in a window, frame() comes at each tick of the
// controller's main loop (`ticks`), and only on ticks at least `spacing` apart on its clock: the item
// looks at its motion again and calls update(), or stop(). Every moving item steps on the same tick,
// so the window draws one frame for all of them and for whatever else the tick changed, never more
// frames than the game has ticks. Without ticks (an item shown on its own) frame() comes after each
// frame the window shows, no sooner than `spacing` after the last one. Once stopped it asks for nothing,
// and an idle window draws nothing. An item whose picture changes only at moments it can compute asks
// for one frame() with frameAfter() instead.
class FrameDriver final : public QObject {
    Q_OBJECT

public:
    FrameDriver(QQuickItem& item, int spacingMilliseconds);

    // Wanted frames, from the next one on; harmless when already started.
    void start();
    // No more frames, a frameAfter() under way included.
    void stop();
    // Started and shown: frames are being asked for.
    bool running() const { return m_window != nullptr; }

    int spacing() const { return m_spacing; }
    void setSpacing(int milliseconds);

    // The controller's ticks to step on, or none.
    ViewClock* ticks() const { return m_ticks; }
    void setTicks(ViewClock* ticks);

    // One frame() `milliseconds` from now, shown or not, in place of one asked for before.
    void frameAfter(int milliseconds);

signals:
    // Time for the item's next picture.
    void frame();
    void runningChanged();

private:
    void follow();
    void connectPace();
    void onFrameSwapped();
    void onTicked();
    void emitFrame();

    QQuickItem& m_item;
    int m_spacing;
    bool m_wanted = false;
    QPointer<ViewClock> m_ticks;
    // The window whose frames are followed, while running.
    QPointer<QQuickWindow> m_window;
    // The window's frames or the ticks, while running.
    QMetaObject::Connection m_paced;
    // Without ticks, real time since the last frame(): the pace only.
    QElapsedTimer m_sinceFrame;
    // With ticks, the tick time of the last frame(), on their clock.
    double m_lastTick = 0;
    bool m_ticked = false;
    QTimer m_pace;
    // frameAfter()'s wait, which goes on whatever the window does.
    QTimer m_after;
};
