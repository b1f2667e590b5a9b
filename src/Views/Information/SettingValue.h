#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How the Settings window's sliders speak and step: the value a screen reader reads, the keyboard
// and accessibility steps, and the seconds shown in captions.
class SettingValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Up to two decimals with the trailing zeros trimmed: 2.25 gives "2.25", 1.5 "1.5", 4 "4".
    Q_INVOKABLE static QString secondsText(double seconds);

    // "45 percent" (rounded, so a value stepped to 0.45 never reads 44), or "2.25 seconds".
    Q_INVOKABLE static QString spoken(double value, bool seconds);

    // One step up or down the grid of `step` that starts at `lower`, clamped to the range: a value
    // between two grid points goes to the next one in that direction, never to a point off the grid.
    Q_INVOKABLE static double stepped(double value, double lower, double upper, double step, bool up);
};
