#pragma once

#include <QObject>

// Whether a screen reader runs on this desktop, followed as it starts and stops. Without a desktop
// that reports one, none runs.
class ScreenReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    using QObject::QObject;

    virtual bool running() const = 0;

signals:
    void runningChanged();
};
