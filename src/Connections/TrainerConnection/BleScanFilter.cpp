/*
 * Accepts an advertisement when its address is listed, in whatever letter case, or when one
 * advertised service is wanted.
 */
#include "Connections/TrainerConnection/BleScanFilter.h"

bool BleScanFilter::matches(const QString& address, const QList<QBluetoothUuid>& advertised) const
{
    if (addresses.contains(address, Qt::CaseInsensitive))
        return true;
    for (const QBluetoothUuid& uuid : advertised) {
        if (services.contains(uuid))
            return true;
    }
    return false;
}
