/*
 * Counts failures in a row for one generation; results for another generation, or while none is
 * set, change nothing.
 */
#include "App/SessionHealth.h"

bool SessionHealth::accepts(const QUuid& checked) const
{
    return generation && *generation == checked;
}

void SessionHealth::succeeded(const QUuid& checked)
{
    if (accepts(checked))
        consecutiveFailures = 0;
}

bool SessionHealth::failed(const QUuid& checked)
{
    if (!accepts(checked))
        return false;
    ++consecutiveFailures;
    return consecutiveFailures > 1;
}
