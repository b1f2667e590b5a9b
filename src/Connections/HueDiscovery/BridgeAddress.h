#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// One Hue Bridge found on the local network.
struct BridgeAddress {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(bool hasBridgeID READ hasBridgeID)

public:
    QString id;   // the Bridge ID (16 hex digits, lower case), or the host text when the Bridge gave none
    QString name; // the service instance name
    QString host; // the IPv4 address, dotted

    // Whether `id` is a real Bridge ID rather than the host standing in for one, so pairing only
    // expects an ID the Bridge actually announced.
    bool hasBridgeID() const;

    friend bool operator==(const BridgeAddress&, const BridgeAddress&) = default;

    QJsonObject toJson() const;
    // Needs "id", "name" and "host", all texts.
    static std::optional<BridgeAddress> fromJson(const QJsonObject& object);

    // True for exactly 16 hexadecimal digits, either case.
    static bool isBridgeID(QStringView text);
};

Q_DECLARE_METATYPE(BridgeAddress)
