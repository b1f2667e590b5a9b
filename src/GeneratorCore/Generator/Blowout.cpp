#include "GeneratorCore/Generator/Blowout.h"

namespace Blowout {

double level(double t)
{
    // Written so that NaN fails the first test.
    if (!(t >= 0.0 && t < poof))
        return 0.0;
    double current = keyframes.front().level;
    for (const Keyframe& keyframe : keyframes) {
        if (keyframe.time > t)
            break;
        current = keyframe.level;
    }
    return current;
}

} // namespace Blowout
