#pragma once

#include <QString>

// Limits of an Entertainment area the program creates, and the lamps proposed for one.
namespace HueEntertainmentArea {

inline constexpr int maximumLamps = 10;
inline constexpr int maximumNameLength = 32; // user-perceived characters

// One lamp proposed for a new area.
struct Member {
    QString service; // id of the lamp's entertainment service
    QString light;   // id of the light
    bool gradient = false; // a gradient strip gets two positions

    friend bool operator==(const Member&, const Member&) = default;
};

} // namespace HueEntertainmentArea
