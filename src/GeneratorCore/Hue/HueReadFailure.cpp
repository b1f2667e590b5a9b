/*
 * Extends the path on a copy, leaving the original failure unchanged.
 */
#include "GeneratorCore/Hue/HueReadFailure.h"

HueReadFailure HueReadFailure::under(const QStringList& prefix) const
{
    HueReadFailure moved = *this;
    moved.path = prefix + path;
    return moved;
}
