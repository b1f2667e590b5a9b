#pragma once

#include "Platform/Clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The controller's clock as the drawn items read it, so that an item compares the controller's
// uptimes (a blow-out's time) with the same time base. Made by the program or a test, never in QML.
class ViewClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A ViewClock comes from the program, around the controller's clock.")

public:
    // `clock` must outlive this object.
    explicit ViewClock(const Clock& clock, QObject* parent = nullptr) : QObject(parent), m_clock(clock) {}

    Q_INVOKABLE double now() const { return m_clock.now(); }

private:
    const Clock& m_clock;
};
