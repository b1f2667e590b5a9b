/*
 * Checks Bridge IDs and turns a BridgeAddress into JSON and back, with the same three keys in both
 * directions.
 */
#include "Connections/HueDiscovery/BridgeAddress.h"

#include <QJsonValue>

bool BridgeAddress::isBridgeID(QStringView text)
{
    if (text.size() != 16)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

bool BridgeAddress::hasBridgeID() const
{
    // Dotted IPv4 text has at most 15 characters, so a host standing in for the ID fails the
    // length test; upper-case digits fail the second test.
    return isBridgeID(id) && id == id.toLower();
}

QJsonObject BridgeAddress::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("host"), host}};
}

std::optional<BridgeAddress> BridgeAddress::fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue host = object.value(QStringLiteral("host"));
    // A missing key gives an undefined value, which is not a string either.
    if (!id.isString() || !name.isString() || !host.isString())
        return std::nullopt;
    return BridgeAddress{id.toString(), name.toString(), host.toString()};
}
