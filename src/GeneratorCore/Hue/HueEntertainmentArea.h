#pragma once

#include <QJsonObject>
#include <QString>

#include <span>

// Limits of an Entertainment area the program creates, and the lamps proposed for one.
namespace HueEntertainmentArea {

inline constexpr int maximumLamps = 10;
inline constexpr int maximumNameLength = 32; // user-perceived characters

// One lamp proposed for a new area.
struct Member {
    QString service;       // id of the lamp's entertainment service
    QString light;         // id of the light
    bool gradient = false; // a gradient strip gets two positions

    friend bool operator==(const Member&, const Member&) = default;
};

// The CLIP v2 body that creates an area named by the first maximumNameLength characters of name, holding
// the first maximumLamps members on a circle of radius 0.8 in the horizontal plane.
QJsonObject creationBody(const QString& name, std::span<const Member> members);

} // namespace HueEntertainmentArea
