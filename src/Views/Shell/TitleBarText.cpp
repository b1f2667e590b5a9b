/*
 * Picks each title by early returns in order of precedence; the demo skips the lamps' bridge check
 * but replaces the bike's name outright.
 */
#include "Views/Shell/TitleBarText.h"

QString TitleBarText::lampsTitleFor(bool demo, bool hueConnected, qsizetype selectedLights)
{
    if (!demo && !hueConnected)
        return QStringLiteral("No bridge");
    // A negative count reads as none too.
    if (selectedLights <= 0)
        return QStringLiteral("No lamps");
    return QString::number(selectedLights) + (selectedLights == 1 ? QStringLiteral(" lamp") : QStringLiteral(" lamps"));
}

QString TitleBarText::bikeTitleFor(bool demo, const QString& connectedName)
{
    if (demo)
        return QStringLiteral("Demo bike");
    return connectedName.isEmpty() ? QStringLiteral("No bike") : connectedName;
}
