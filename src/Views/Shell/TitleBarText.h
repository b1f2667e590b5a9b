#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The titles of the title bar's two plugs, from the controller's state.
class TitleBarText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "No bridge" outside the demo without a connected Bridge, else "No lamps" or "1 lamp", "4 lamps".
    static QString lampsTitleFor(bool demo, bool hueConnected, qsizetype selectedLights);
    // "Demo bike" in the demo, else the connected trainer's name, or "No bike" when there is none.
    static QString bikeTitleFor(bool demo, const QString& connectedName);

    Q_INVOKABLE QString lampsTitle(bool demo, bool hueConnected, int selectedLights) const
    {
        return lampsTitleFor(demo, hueConnected, selectedLights);
    }
    Q_INVOKABLE QString bikeTitle(bool demo, const QString& connectedName) const
    {
        return bikeTitleFor(demo, connectedName);
    }
};
