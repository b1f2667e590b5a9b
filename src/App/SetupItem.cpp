/*
 * Maps setup items to texts and back. Reading compares the text with setupItemText() of each item,
 * so both directions share one spelling and case matters.
 */
#include "App/SetupItem.h"

QString setupItemText(SetupItem item)
{
    switch (item) {
    case SetupItem::bike:
        return QStringLiteral("bike");
    case SetupItem::bridge:
        return QStringLiteral("bridge");
    case SetupItem::lamps:
        return QStringLiteral("lamps");
    }
    return {};
}

std::optional<SetupItem> setupItemFromText(QStringView text)
{
    for (const SetupItem item : allSetupItems) {
        if (text == setupItemText(item))
            return item;
    }
    return std::nullopt;
}
