/*
 * Turns slider values into words and moves them along their grid, absorbing floating-point error
 * at each point where it would show.
 */
#include "Views/Information/SettingValue.h"

#include <algorithm>
#include <cmath>

namespace {

// Values that are a grid point apart from rounding count as that grid point.
constexpr double gridTolerance = 1e-6;

} // namespace

QString SettingValue::secondsText(double seconds)
{
    QString text = QString::number(seconds, 'f', 2);
    // Two decimals are always present, so trimming stops at the point at the latest: 10 goes
    // "10.00", "10.", "10".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString SettingValue::spoken(double value, bool seconds)
{
    if (seconds)
        return secondsText(value) + QStringLiteral(" seconds");
    return QString::number(std::lround(value * 100)) + QStringLiteral(" percent");
}

double SettingValue::stepped(double value, double lower, double upper, double step, bool up)
{
    // The negated tests also catch NaN. std::max keeps the clamp's bounds in order, which
    // std::clamp requires.
    if (!(step > 0) || !(upper >= lower) || !std::isfinite(value))
        return std::clamp(std::isfinite(value) ? value : lower, lower, std::max(lower, upper));
    const double position = (value - lower) / step;
    // With lower 0 and step 0.05, 0.47 is at position 9.4: up gives 10 (0.5), down gives 9 (0.45).
    // The tolerance makes 8.9999999 count as 9, so up reaches 10 instead of stopping at 9.
    const double next = up ? std::floor(position + gridTolerance) + 1 : std::ceil(position - gridTolerance) - 1;
    // Rounded to a millionth so that 0.45 is 0.45 and not 0.45000000000000007.
    const double snapped = std::round((lower + next * step) * 1e6) / 1e6;
    return std::clamp(snapped, lower, upper);
}
