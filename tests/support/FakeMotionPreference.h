/*
 * Holds one flag for a test to flip, emitting reduceMotionChanged() only on a real change and
 * after storing the new value.
 */
#pragma once

#include "Platform/MotionPreference.h"

// A reduce-motion setting the test flips.
class FakeMotionPreference final : public MotionPreference {
    Q_OBJECT

public:
    bool reduceMotion() const override { return m_reduce; }
    void set(bool reduce)
    {
        if (m_reduce == reduce)
            return;
        m_reduce = reduce;
        emit reduceMotionChanged();
    }

private:
    bool m_reduce = false;
};
