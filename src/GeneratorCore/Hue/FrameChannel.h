#pragma once

#include "GeneratorCore/Hue/HueChannel.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Hue/LightSnapshot.h"
#include "GeneratorCore/Hue/RGB.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

// One channel of a session's area as every frame colours it; fixed for the session.
struct FrameChannel {
    std::uint8_t id = 0;
    bool selected = false; // drives at least one selected lamp: shows the game light
    RGB baseline;          // its colour before the session, for when it is not selected

    friend bool operator==(const FrameChannel&, const FrameChannel&) = default;

    // The frame channels of an area's `channels` (ids within 0...255), in their order: a channel's
    // baseline is the colour of the first of `snapshots` that it drives, black when it drives none.
    static std::vector<FrameChannel> ofArea(const QList<HueChannel>& channels, const HueInventory& inventory,
                                            const QList<LightSnapshot>& snapshots, const QSet<QString>& selection);
};
