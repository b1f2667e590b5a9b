#pragma once

#include "GeneratorCore/Hue/HueResource.h"
#include "GeneratorCore/Hue/HueXY.h"
#include "GeneratorCore/Hue/RGB.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

// A lamp's state captured before a session, so that it can be put back afterwards.
struct LightSnapshot {
    QString id; // the light's resource id
    bool on = false;
    std::optional<double> brightness; // percent 0...100
    std::optional<HueXY> xy;          // at most one of xy and mirek in a captured snapshot
    std::optional<qint64> mirek;

    friend bool operator==(const LightSnapshot&, const LightSnapshot&) = default;

    // The state of a light resource: a lamp in colour-temperature mode keeps its mirek, any other lamp
    // with a colour its colour point. A resource without an on object counts as off.
    static LightSnapshot fromLight(const HueResource& light);

    // The body of the PUT to the light that restores this state.
    QJsonObject restoration() const;
    // The body of the PUT that leaves a lamp on at 70 % instead, for a session stopped with the lights on.
    static QJsonObject lightsOnRestoration();

    // The colour the lamp's channel shows while the game does not drive it: black when off, otherwise its
    // colour point, or the warm white for a lamp without one, at the captured brightness.
    RGB rgb() const;

    // The element of the recovery record's "lights": absent optional fields are left out.
    QJsonObject toJson() const;

    // Needs "id" as a text and "on" as true or false; "brightness", "xy" and "mirek" may be absent or
    // null. Any value of the wrong type makes the whole snapshot unreadable; other keys are ignored.
    static std::optional<LightSnapshot> fromJson(const QJsonValue& json);
};
