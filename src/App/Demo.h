#pragma once

#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "GeneratorCore/Hue/HueInventory.h"

#include <QList>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

// The demo's fixed data and its script, without the controller: a made-up Bridge inventory that stands
// in for the player's lamps, the number of its lamps, and the steps of a launch script.
namespace Demo {

// The id of the made-up Entertainment area.
inline constexpr const char* areaID = "a18a17d0-1d79-432d-84a9-5c531b1187bd";

inline constexpr const char* lampsVariable = "GLWM_DEMO_LAMPS";
inline constexpr int defaultLamps = 3;
inline constexpr int minimumLamps = 1;
inline constexpr int maximumLamps = HueEntertainmentArea::maximumLamps; // as many as a real area holds

// The number of lamps in the demo area that a value of GLWM_DEMO_LAMPS asks for: a decimal integer (an
// optional sign and digits only, within 64 bits) held to 1...10; empty or anything else gives 3.
int areaLamps(const QString& value);
// The same, read from GLWM_DEMO_LAMPS of the environment; unset gives 3.
int areaLamps(const QProcessEnvironment& environment);

// "lamp-0" ... "lamp-<lamps - 1>": every lamp of the demo area.
QSet<QString> lampIDs(int lamps);

// The made-up inventory with `lamps` (held to 1...10) lamps in the area and two more in another room,
// read through the Bridge reply decoder. Building it takes a moment: keep the result.
HueInventory inventory(int lamps);

// One step of a launch script: a command performed `delay` seconds after the script was read.
struct Step {
    double delay = 0;
    QString command;

    friend bool operator==(const Step&, const Step&) = default;
};

// Reads a script such as "1:start,8:pause,10:180,12:stop": steps separated by ",", each a number of
// seconds, ":" and a command. Empty steps, steps without a time or a command, and steps whose time is
// not a finite number are left out; the rest keep their order.
QList<Step> script(const QString& text);

// What a script command asks of the controller.
struct Command {
    enum class Kind {
        none, // not a command: does nothing
        start,
        pause,
        stop, // with the lamps put back as they were
        again,
        free,      // the mode becomes free ride
        challenge, // the mode becomes the challenge
        rattle,    // a 2.5 s pedal-rattle test, when idle and not quitting
        setup,     // the setup screen, focus on the first item not ready
        bike,      // the setup screen with this item focused
        bridge,
        lamps,
        watts, // the demo pedal's power becomes `watts`
    };

    Kind kind = Kind::none;
    double watts = 0; // for watts: finite and at least 0

    friend bool operator==(const Command&, const Command&) = default;
};

// The command a step's text names, matched exactly (no trimming, case-sensitive). A number sets the
// demo pedal; a number below 0 sets it to 0, and one that is not finite does nothing.
Command command(const QString& text);

} // namespace Demo
