#pragma once

#include "GeneratorCore/Hue/HueChannel.h"
#include "GeneratorCore/Hue/HueColor.h"
#include "GeneratorCore/Hue/HueDimming.h"
#include "GeneratorCore/Hue/HueGradient.h"
#include "GeneratorCore/Hue/HueMetadata.h"
#include "GeneratorCore/Hue/HueOn.h"
#include "GeneratorCore/Hue/HueReadResult.h"
#include "GeneratorCore/Hue/HueRef.h"
#include "GeneratorCore/Hue/HueTemperature.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonValue;

// One resource of a Bridge's resource list. Every field is named after its JSON key.
struct HueResource {
    QString id;   // any text, the empty text too
    QString type; // "light", "room", "zone", "entertainment_configuration", "entertainment", or anything else
    std::optional<HueRef> owner; // for a lamp or an Entertainment service: its device
    std::optional<HueMetadata> metadata;
    std::optional<QList<HueRef>> children; // a room's devices, a zone's lamps
    std::optional<QList<HueRef>> services;
    std::optional<HueOn> on;
    std::optional<HueDimming> dimming;
    std::optional<HueColor> color;
    std::optional<HueTemperature> color_temperature;
    std::optional<QList<HueChannel>> channels; // an Entertainment area's channels
    std::optional<QString> status;             // an Entertainment area's state, "active" while streamed
    std::optional<HueRef> active_streamer;
    std::optional<bool> renderer; // an Entertainment service that can render light
    std::optional<HueGradient> gradient;

    friend bool operator==(const HueResource&, const HueResource&) = default;

    // The metadata's name when there is one (even the empty text), else "Unnamed " and the type
    // with its underscores as spaces.
    QString name() const;

    // Reads one resource object. Only a value that is not an object, or an "id" or "type" that is
    // missing, null or not a text, fails; a malformed optional field is left out and the rest is read.
    // Paths in the failure start at the given value.
    static HueReadResult<HueResource> fromJson(const QJsonValue& json);
};
