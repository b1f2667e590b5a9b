/*
 * Keeps the Quick Start choice in memory and writes it through to the preferences.
 */
#include "Views/Information/QuickStartPreferences.h"

#include "Platform/Preferences.h"

QuickStartPreferences::QuickStartPreferences(Preferences& preferences, QObject* parent)
    : QObject(parent), m_defaults(preferences),
      m_dontShowAgain(preferences.boolean(QString::fromLatin1(key)).value_or(false))
{}

void QuickStartPreferences::setDontShowAgain(bool dontShow)
{
    const bool changed = dontShow != m_dontShowAgain;
    m_dontShowAgain = dontShow;
    if (changed)
        emit dontShowAgainChanged();
    // Stores the member, not the argument: if a handler of the signal above set another value,
    // that later one is kept.
    m_defaults.setBoolean(QString::fromLatin1(key), m_dontShowAgain);
}
