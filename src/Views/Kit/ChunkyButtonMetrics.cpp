/*
 * Signals only real size changes; the derived measures follow that signal.
 */
#include "Views/Kit/ChunkyButtonMetrics.h"

void ChunkyButtonMetrics::setSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    emit sizeChanged();
}
