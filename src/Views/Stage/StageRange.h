/*
 * Carries two bounds by value from the stage rules to QML, without checking their order.
 */
#pragma once

#include <QObject>

// A stepper's bounds.
struct StageRange {
    Q_GADGET
    Q_PROPERTY(double lower MEMBER lower)
    Q_PROPERTY(double upper MEMBER upper)

public:
    double lower = 0;
    double upper = 0;

    friend bool operator==(const StageRange&, const StageRange&) = default;
};
