/*
 * Computes a stepper's next values, its button states and its reading from value, step and bounds.
 * Every rule first passes the value through effectiveValue(), so buttons, steps and text agree on
 * what an unusable value stands for. The setters share one signal, because most derived properties
 * depend on several inputs.
 */
#include "Views/Kit/NudgerRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Every double below 2^63 in magnitude truncates to a representable 64-bit integer.
constexpr double wholeNumberLimit = 9223372036854775808.0;

// Guards the cast to qint64 in readingOf(), which is undefined for a value out of range. The limit
// itself does not fit, hence the strict comparison.
bool isWholeNumberable(double value)
{
    return std::isfinite(value) && std::fabs(value) < wholeNumberLimit;
}

} // namespace

double NudgerRules::effectiveValue(double value, double lower, double upper)
{
    // A usable value is not clamped, even outside the bounds: 150 in 0 to 100 stays 150, and one
    // step of 10 down gives 140.
    if (isWholeNumberable(value))
        return value;
    // The sign decides for huge finite values too: 1e30 gives the upper bound, -1e30 the lower.
    return value > 0 ? upper : lower; // NaN compares false: the lower bound
}

double NudgerRules::decrementedFrom(double value, double step, double lower, double upper)
{
    // Only the lower bound is applied on the way down: 3 less a step of 5 with lower 0 gives 0.
    return std::max(effectiveValue(value, lower, upper) - step, lower);
}

double NudgerRules::incrementedFrom(double value, double step, double lower, double upper)
{
    return std::min(effectiveValue(value, lower, upper) + step, upper);
}

bool NudgerRules::canDecrementFrom(double value, double lower, double upper)
{
    // Not the same as a plain ">": with a NaN bound the comparison is false, so the step stays
    // allowed.
    return !(effectiveValue(value, lower, upper) <= lower);
}

bool NudgerRules::canIncrementFrom(double value, double lower, double upper)
{
    return !(upper <= effectiveValue(value, lower, upper));
}

QString NudgerRules::readingOf(double value, double lower, double upper)
{
    const double shown = effectiveValue(value, lower, upper);
    if (!isWholeNumberable(shown))
        return QStringLiteral("\u2013"); // only bounds that are not numbers themselves get here
    // Going through an integer also drops the sign of a negative zero: -0.5 reads "0", not "-0".
    return QString::number(static_cast<qint64>(std::trunc(shown)));
}

QString NudgerRules::accessibleValueOf(double value, double lower, double upper, const QString& unit)
{
    return readingOf(value, lower, upper) + QLatin1Char(' ') + unit;
}

// `field` is one of this object's own inputs; it is written before the signal, so handlers read
// the new value.
void NudgerRules::assign(double& field, double value)
{
    // Compared bitwise in effect: NaN to NaN is no change, so bindings do not loop.
    if (field == value || (std::isnan(field) && std::isnan(value)))
        return;
    field = value;
    emit changed();
}

void NudgerRules::setValue(double value)
{
    assign(m_value, value);
}

void NudgerRules::setStep(double step)
{
    assign(m_step, step);
}

void NudgerRules::setLower(double lower)
{
    assign(m_lower, lower);
}

void NudgerRules::setUpper(double upper)
{
    assign(m_upper, upper);
}

void NudgerRules::setUnit(const QString& unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    emit changed();
}
