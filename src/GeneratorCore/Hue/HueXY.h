#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// A CIE 1931 chromaticity point, as the Bridge gives a lamp's colour.
struct HueXY {
    double x = 0;
    double y = 0;

    friend bool operator==(const HueXY&, const HueXY&) = default;

    // {"x": x, "y": y}, both keys always written.
    QJsonObject toJson() const;

    // Needs an object whose "x" and "y" are both numbers; other keys are ignored.
    static std::optional<HueXY> fromJson(const QJsonValue& json);
};
