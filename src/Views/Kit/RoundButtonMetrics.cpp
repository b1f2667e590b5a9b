/*
 * Signals only real diameter changes; both symbol sizes follow that signal.
 */
#include "Views/Kit/RoundButtonMetrics.h"

void RoundButtonMetrics::setDiameter(double diameter)
{
    if (diameter == m_diameter)
        return;
    m_diameter = diameter;
    emit diameterChanged();
}
