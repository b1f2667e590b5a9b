#pragma once

#include "Platform/Clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The controller's clock as the drawn items read it, so that an item compares the controller's
// uptimes (a blow-out's time) with the same time base, and the beat of the controller's main loop, on
// which every moving item takes its next step: the stage then draws at most one frame per tick, all
// its motions in it. Made by the program or a test, never in QML.
class ViewClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A ViewClock comes from the program, around the controller's clock.")

public:
    // `clock` must outlive this object.
    explicit ViewClock(const Clock& clock, QObject* parent = nullptr) : QObject(parent), m_clock(clock) {}

    Q_INVOKABLE double now() const { return m_clock.now(); }

signals:
    // After each tick of the controller's main loop, once everything the tick changed is published.
    void ticked();

private:
    const Clock& m_clock;
};
