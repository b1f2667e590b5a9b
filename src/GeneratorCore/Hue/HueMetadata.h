#pragma once

#include <QString>

#include <optional>

// What the user named a resource on the Bridge.
struct HueMetadata {
    std::optional<QString> name;
    std::optional<QString> archetype; // kept as the Bridge gives it, never interpreted

    friend bool operator==(const HueMetadata&, const HueMetadata&) = default;
};
