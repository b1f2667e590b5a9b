/*
 * Splits the input into a selector byte and UTF-8 text, then holds the demo's parsers to their
 * promises. An odd selector checks the lamp count, an even one the script parser and the command
 * parser it feeds.
 */
#include "FuzzCheck.h"

#include "App/Demo.h"

#include <cmath>

// The demo's outside inputs, chosen by the first byte: a launch script and its commands, or a value
// of GLWM_DEMO_LAMPS.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t reader = input.byte();
    const QString text = QString::fromUtf8(input.rest());
    if (reader & 1) {
        const int lamps = Demo::areaLamps(text);
        FUZZ_CHECK(lamps >= Demo::minimumLamps && lamps <= Demo::maximumLamps);
        QProcessEnvironment environment;
        environment.insert(QString::fromLatin1(Demo::lampsVariable), text);
        // The text must give the same count through the environment as it does directly.
        FUZZ_CHECK(Demo::areaLamps(environment) == lamps);
        FUZZ_CHECK(Demo::lampIDs(lamps).size() == lamps);
        return 0;
    }
    for (const Demo::Step& step : Demo::script(text)) {
        FUZZ_CHECK(std::isfinite(step.delay));
        FUZZ_CHECK(!step.command.isEmpty());
        const Demo::Command command = Demo::command(step.command);
        if (command.kind == Demo::Command::Kind::watts)
            FUZZ_CHECK(std::isfinite(command.watts) && command.watts >= 0);
    }
    // The script may yield no steps, so the command parser also gets the text whole.
    const Demo::Command whole = Demo::command(text);
    if (whole.kind == Demo::Command::Kind::watts)
        FUZZ_CHECK(std::isfinite(whole.watts) && whole.watts >= 0);
    return 0;
}
