#pragma once

#include <QObject>

// Tells that the computer is about to sleep. willSleep() is emitted directly, and the sleep is held
// back until every receiver has returned, so a receiver's work is done before the machine sleeps.
class SleepNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void willSleep();
};
