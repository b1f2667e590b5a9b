#include "Views/Kit/StageMotion.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// What is left of the way at ωt = x: (1 + x)·e^(−x) for a critically damped spring from rest.
double remainderAt(double x)
{
    return (1 + x) * std::exp(-x);
}

// ωT, the spring's length in units of 1/ω, where the remainder falls to StageMotion::springRemainder.
double endInRadians()
{
    static const double end = [] {
        double low = 0;
        double high = 50;
        for (int i = 0; i < 100; ++i) {
            const double middle = (low + high) / 2;
            (remainderAt(middle) > StageMotion::springRemainder ? low : high) = middle;
        }
        return high;
    }();
    return end;
}

} // namespace

double StageMotion::springProgress(double progress)
{
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 1;
    const double end = endInRadians();
    // Scaled so that the curve meets 1 at its end instead of stopping short by the remainder.
    return (1 - remainderAt(end * progress)) / (1 - remainderAt(end));
}

int StageMotion::springMilliseconds(double response)
{
    if (!(response > 0) || !std::isfinite(response))
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    return static_cast<int>(std::lround(endInRadians() / omega * 1000));
}

QEasingCurve StageMotion::springCurve()
{
    QEasingCurve curve;
    curve.setCustomType(&StageMotion::springProgress);
    return curve;
}

QEasingCurve StageMotion::easeOutCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
