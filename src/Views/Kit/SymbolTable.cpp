#include "Views/Kit/SymbolTable.h"

#include <array>
#include <utility>

namespace {

// The font's version (1.6) has no plug and no cyclist: the nearest glyphs stand in.
constexpr std::array<std::pair<const char*, char32_t>, 29> table{{
    {"lightbulb.fill", 0xF335},                     // lightbulb
    {"lightbulb.max.fill", 0xF335},                 // lightbulb
    {"lightbulb.2.fill", 0xF335},                   // lightbulb
    {"light.strip.2", 0xF32F},                      // led-variant-on
    {"figure.indoor.cycle", 0xF0A3},                // bike
    {"exclamationmark.triangle.fill", 0xF026},      // alert
    {"arrow.counterclockwise", 0xF465},             // rotate-left
    {"arrow.clockwise", 0xF450},                    // refresh
    {"arrow.counterclockwise.circle.fill", 0xF06F}, // backup-restore
    {"arrow.right", 0xF054},                        // arrow-right
    {"arrowtriangle.up.fill", 0xF360},              // menu-up
    {"wifi.router", 0xF469},                        // router-wireless
    {"wifi.router.fill", 0xF469},                   // router-wireless
    {"powerplug", 0xF427},                          // power-socket
    {"powerplug.fill", 0xF427},                     // power-socket
    {"play.fill", 0xF40A},                          // play
    {"play.circle", 0xF40D},                        // play-circle-outline
    {"pause.fill", 0xF3E4},                         // pause
    {"stop.fill", 0xF4DB},                          // stop
    {"bolt.fill", 0xF241},                          // flash
    {"flame.fill", 0xF238},                         // fire
    {"sun.max.fill", 0xF5A8},                       // white-balance-sunny
    {"waveform.path", 0xF430},                      // pulse
    {"dot.radiowaves.left.and.right", 0xF002},      // access-point
    {"checkmark.circle.fill", 0xF5E0},              // check-circle
    {"slider.horizontal.3", 0xF62E},                // tune
    {"minus", 0xF374},                              // minus
    {"plus", 0xF415},                               // plus
    {"xmark", 0xF156},                              // close
}};

// Nor has it lamp shapes, which the lamp tiles tell apart: those we draw ourselves, in its style.
constexpr std::array<const char*, 3> pictures{"lamp.floor.fill", "lamp.desk.fill", "lamp.ceiling.fill"};

} // namespace

QString SymbolTable::glyph(QStringView name)
{
    for (const auto& [symbol, codePoint] : table) {
        if (name == QLatin1String(symbol)) {
            const char32_t text[] = {codePoint};
            return QString::fromUcs4(text, 1);
        }
    }
    return {};
}

QString SymbolTable::picture(QStringView name)
{
    for (const char* symbol : pictures) {
        if (name == QLatin1String(symbol))
            return QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(symbol));
    }
    return {};
}

QStringList SymbolTable::names()
{
    QStringList result;
    for (const auto& entry : table)
        result.append(QLatin1String(entry.first));
    for (const char* symbol : pictures)
        result.append(QLatin1String(symbol));
    return result;
}
