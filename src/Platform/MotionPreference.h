#pragma once

#include <QObject>

// The desktop's reduce-animation setting. Without a desktop that reports one, motion is allowed.
class MotionPreference : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;

signals:
    void reduceMotionChanged();
};
