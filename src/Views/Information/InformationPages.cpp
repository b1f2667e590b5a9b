/*
 * Builds the information window's texts from what is true on this computer. The two paths are
 * asked of Qt and the key names of MenuShortcuts, so the texts follow the real locations and keys.
 * The functions ending in "At" take their paths as arguments and only fill in sentences, so they
 * give the same text for the same paths on any machine.
 */
#include "Views/Information/InformationPages.h"

#include "Views/Shell/MenuShortcuts.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

// Opens the settings only to ask where they live; no value is read or written here.
QString InformationPages::preferencesFile()
{
    // The same file SettingsPreferences::standard() opens.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tallowby"),
                             QStringLiteral("glowmill"));
    return QDir::toNativeSeparators(settings.fileName());
}

QString InformationPages::recoveryFolder()
{
    // The generic location carries no organisation or application name, so the program's own
    // folder is appended below.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::toNativeSeparators(data + QStringLiteral("/Glowmill"));
}

QString InformationPages::keyboard()
{
    // The order here is the order of the lines on the page. Only the command names are written
    // out; the keys come from the menus' own source.
    const struct {
        QStringList keys;
        const char* command;
    } lines[] = {
        {MenuShortcuts::start(), "Start"},
        {MenuShortcuts::pause(), "Pause or resume"},
        {MenuShortcuts::stopLightsOn(), "Stop and turn lights on"},
        {MenuShortcuts::stopRestore(), "Stop and restore"},
        {MenuShortcuts::plugItIn(), "Plug it in"},
        {MenuShortcuts::settings(), "Settings"},
    };
    QStringList text;
    // Joined with newlines below, so there is no newline after the last line.
    for (const auto& line : lines)
        text.append(MenuShortcuts::text(line.keys) + QStringLiteral(" \u2014 ") + QString::fromUtf8(line.command));
    return text.join(QLatin1Char('\n'));
}

QString InformationPages::whatIsStoredAt(const QString& preferences)
{
    return QStringLiteral("Settings and selected device identifiers stay in the preferences file %1. Hue pairing "
                          "credentials stay in your login keyring, through the desktop's Secret Service. A local "
                          "light-state recovery file lets you restore a session after an interruption; it contains "
                          "no Hue credentials.")
        .arg(preferences);
}

QString InformationPages::removeLocalDataAt(const QString& preferences, const QString& recovery)
{
    // Both paths go in through one arg() call, which replaces the markers in a single pass: a path
    // that itself contains "%2" is shown as it is. Chained calls would substitute into the first
    // path.
    return QStringLiteral("In Plug it in, use Unplug for a connected bike or Bridge, or Forget for a saved bike that "
                          "is disconnected. Restore any outstanding light session first. App settings live in %1; "
                          "recovery lives in %2 ($XDG_DATA_HOME/Glowmill). Removing the app alone does not delete "
                          "keyring credentials.")
        .arg(preferences, recovery);
}
