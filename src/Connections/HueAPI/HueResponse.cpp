/*
 * Finds a reply header by linear scan; a header with an empty value still counts as found.
 */
#include "Connections/HueAPI/HueResponse.h"

std::optional<QByteArray> HueResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
