#pragma once

#include "Platform/MotionPreference.h"

// A reduce-animation setting that is never on: the program's preference where no desktop setting is
// read.
class MotionAllowed final : public MotionPreference {
    Q_OBJECT

public:
    using MotionPreference::MotionPreference;

    bool reduceMotion() const override;
};
