#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The setup screen's rules: how a socket looks, which cable carries current, which state each panel
// shows, and the small texts and counts the panels derive. The static functions are the rules; the
// singleton hands them to QML, where the panels bind the controller's values to them.
class SetupRules : public QObject {
    Q_OBJECT
    Q_PROPERTY(int foundTrainerRows READ readFoundTrainerRows CONSTANT)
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

    // How one socket is drawn; ready wins over focused for the colour.
    struct SocketStyle {
        QColor color; // rim, badge glow and, when ready or focused, the symbol
        QColor symbolColor;
        double fillOpacity; // of the disc, in the socket colour
        double rimWidth;
        bool glow;
        bool badge;
        double titleOpacity; // of white
    };

    static constexpr int maximumLampColumns = 4;
    static constexpr int foundTrainerRows = 4;
    static constexpr double cableDashSpeed = 40.0; // points a second

    using QObject::QObject;

    static SocketStyle socketStyle(bool ready, bool focused);
    // The first cable joins the bike to the Bridge, the second the Bridge to the lamps: current flows
    // only up to the first socket of the chain that is not ready.
    static bool firstCableLive(bool bikeReady);
    static bool secondCableLive(bool bikeReady, bool bridgeReady);

    static BikeState bikeState(bool demo, bool hasConnectedName, bool connecting);
    static BridgeState bridgeState(bool demo, bool reconnecting, bool hueConnected, bool pairing);
    static LampsState lampsState(bool demo, bool hueConnected, bool noAreas, bool creating);

    // "Right next to you" above -60 dBm, "Nearby" above -80, else "Far away".
    static QString distanceWords(qint64 rssi);
    // The lamp symbol for an archetype, by a case-sensitive substring test; the first match wins.
    static QString archetypeSymbol(const QString& archetype);
    // How many lamps a new area from a room of `members` takes: "1 lamp", "3 lamps", at most 10.
    static QString memberCountText(qsizetype members);
    // Columns of the lamp grid: one per lamp, at least one, at most four.
    static int lampColumns(qsizetype lamps);
    // The countdown's figure: the seconds left rounded up, never below 0.
    static int ringSeconds(double secondsLeft);
    // The arc's share of the full circle: the seconds left of the 90, within 0...1.
    static double ringFraction(double secondsLeft);
    // The last line of the Bridge panel's discovery state: the controller's Bridge message, else
    // discovery's own (a failed browse must not look like an empty network); empty when neither.
    static QString discoveryLine(const QString& hueMessage, const QString& discoveryMessage);
    // The watts as the bike panel shows them: truncated toward zero while the power is fresh, else "–".
    static QString wattsText(double watts, bool fresh);

    int readFoundTrainerRows() const { return foundTrainerRows; }

    Q_INVOKABLE QVariantMap socket(bool ready, bool focused) const;
    Q_INVOKABLE bool firstCable(bool bikeReady) const { return firstCableLive(bikeReady); }
    Q_INVOKABLE bool secondCable(bool bikeReady, bool bridgeReady) const
    {
        return secondCableLive(bikeReady, bridgeReady);
    }
    Q_INVOKABLE SetupRules::BikeState bike(bool demo, bool hasConnectedName, bool connecting) const
    {
        return bikeState(demo, hasConnectedName, connecting);
    }
    Q_INVOKABLE SetupRules::BridgeState bridge(bool demo, bool reconnecting, bool hueConnected, bool pairing) const
    {
        return bridgeState(demo, reconnecting, hueConnected, pairing);
    }
    Q_INVOKABLE SetupRules::LampsState lamps(bool demo, bool hueConnected, bool noAreas, bool creating) const
    {
        return lampsState(demo, hueConnected, noAreas, creating);
    }
    Q_INVOKABLE QString distance(qint64 rssi) const { return distanceWords(rssi); }
    Q_INVOKABLE QString memberCount(qsizetype members) const { return memberCountText(members); }
    Q_INVOKABLE int columns(qsizetype lamps) const { return lampColumns(lamps); }
    Q_INVOKABLE QString discoveryMessage(const QString& hueMessage, const QString& discoveryMessage) const
    {
        return discoveryLine(hueMessage, discoveryMessage);
    }
    Q_INVOKABLE QString watts(double watts, bool fresh) const { return wattsText(watts, fresh); }
};
