#pragma once

#include "Views/Setup/SocketStyle.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The setup screen's rules: how a socket looks, which cable carries current, which state each panel
// shows, and the small texts and counts the panels derive. The static functions are the rules; the
// singleton hands them to QML, where the panels bind the controller's values to them.
class SetupRules : public QObject {
    Q_OBJECT
    Q_PROPERTY(int foundTrainerRows READ readFoundTrainerRows CONSTANT)
    Q_PROPERTY(double focusResponse READ readFocusResponse CONSTANT)
    QML_ELEMENT
    QML_SINGLETON
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

public:
    enum class BikeState { Demo, Connected, Connecting, Searching };
    Q_ENUM(BikeState)
    enum class BridgeState { Demo, Reconnecting, Connected, Pairing, Discovery };
    Q_ENUM(BridgeState)
    enum class LampsState { BridgeFirst, RoomPicker, Chooser };
    Q_ENUM(LampsState)

    static constexpr int maximumLampColumns = 4;
    static constexpr int foundTrainerRows = 4;
    static constexpr double cableDashSpeed = 40.0; // points a second
    // The spring a socket click moves the focus with, in seconds; critically damped.
    static constexpr double focusResponse = 0.3;

    using QObject::QObject;

    // Ready wins over focused for the colour.
    Q_INVOKABLE static SocketStyle socketStyle(bool ready, bool focused);
    // The first cable joins the bike to the Bridge, the second the Bridge to the lamps: current flows
    // only up to the first socket of the chain that is not ready.
    Q_INVOKABLE static bool firstCableLive(bool bikeReady);
    Q_INVOKABLE static bool secondCableLive(bool bikeReady, bool bridgeReady);

    Q_INVOKABLE static SetupRules::BikeState bikeState(bool demo, bool hasConnectedName, bool connecting);
    Q_INVOKABLE static SetupRules::BridgeState bridgeState(bool demo, bool reconnecting, bool hueConnected,
                                                           bool pairing);
    Q_INVOKABLE static SetupRules::LampsState lampsState(bool demo, bool hueConnected, bool noAreas, bool creating);

    // "Right next to you" above -60 dBm, "Nearby" above -80, else "Far away".
    Q_INVOKABLE static QString distanceWords(qint64 rssi);
    // The lamp symbol for an archetype, by a case-sensitive substring test; the first match wins.
    static QString archetypeSymbol(const QString& archetype);
    // How many lamps a new area from a room of `members` takes: "1 lamp", "3 lamps", at most an area's maximum.
    Q_INVOKABLE static QString memberCountText(qsizetype members);
    // Columns of the lamp grid: one per lamp, at least one, at most four.
    Q_INVOKABLE static int lampColumns(qsizetype lamps);
    // The countdown's figure: the seconds left rounded up, never below 0.
    static int ringSeconds(double secondsLeft);
    // The arc's share of the full circle: the seconds left of the pairing limit, within 0...1.
    static double ringFraction(double secondsLeft);
    // The last line of the Bridge panel's discovery state: the controller's Bridge message, else
    // discovery's own (a failed browse must not look like an empty network); empty when neither.
    Q_INVOKABLE static QString discoveryLine(const QString& hueMessage, const QString& discoveryMessage);
    // The watts as the bike panel shows them: truncated toward zero while the power is fresh, else "–".
    Q_INVOKABLE static QString wattsText(double watts, bool fresh);

    int readFoundTrainerRows() const { return foundTrainerRows; }
    double readFocusResponse() const { return focusResponse; }
};
