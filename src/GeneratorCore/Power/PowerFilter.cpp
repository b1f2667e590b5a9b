#include "GeneratorCore/Power/PowerFilter.h"

#include <algorithm>
#include <cmath>

void PowerFilter::reset()
{
    m_value = 0.0;
    m_lastTime.reset();
}

double PowerFilter::ingest(double watts, double time, double smoothing)
{
    // A NaN time constant would turn the value into NaN for good; an infinite one simply holds it.
    if (!std::isfinite(watts) || !std::isfinite(time) || std::isnan(smoothing))
        return m_value;
    const double clamped = std::max(watts, 0.0);

    if (!m_lastTime) {
        m_value = clamped;
    } else {
        if (time <= *m_lastTime)
            return m_value;
        // Tested before dividing: two finite times can lie an infinite gap apart, and inf / inf is NaN.
        const double alpha = smoothing <= 0.0        ? 1.0
                             : std::isinf(smoothing) ? 0.0
                                                     : 1.0 - std::exp(-(time - *m_lastTime) / smoothing);
        m_value += alpha * (clamped - m_value);
    }
    m_lastTime = time;
    return m_value;
}
