/*
 * Gives a constant answer, so reduceMotionChanged() has no occasion here.
 */
#include "Platform/MotionAllowed.h"

bool MotionAllowed::reduceMotion() const
{
    return false;
}
