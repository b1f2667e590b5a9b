#pragma once

// A lamp's power state.
struct HueOn {
    bool on = false;

    friend bool operator==(const HueOn&, const HueOn&) = default;
};
