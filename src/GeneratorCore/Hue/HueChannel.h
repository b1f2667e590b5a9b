#pragma once

#include "GeneratorCore/Hue/HueChannelMember.h"
#include "GeneratorCore/Hue/HuePosition.h"

#include <QList>
#include <QtGlobal>

#include <optional>

// One channel of an Entertainment area: the number the stream frame addresses and what renders it.
struct HueChannel {
    qint64 channel_id = 0;
    QList<HueChannelMember> members;
    std::optional<HuePosition> position;

    friend bool operator==(const HueChannel&, const HueChannel&) = default;
};
