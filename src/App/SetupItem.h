#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace SetupItems {
Q_NAMESPACE

// The three things the player plugs in, in socket order, which is also the order readiness is tested in.
enum class SetupItem {
    bike,
    bridge,
    lamps,
};
Q_ENUM_NS(SetupItem)

} // namespace SetupItems

using SetupItems::SetupItem;

inline constexpr std::array<SetupItem, 3> allSetupItems{SetupItem::bike, SetupItem::bridge, SetupItem::lamps};

// "bike", "bridge" or "lamps".
QString setupItemText(SetupItem item);

// Absent for any text but those three.
std::optional<SetupItem> setupItemFromText(QStringView text);
