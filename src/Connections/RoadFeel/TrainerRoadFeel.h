#pragma once

#include "Connections/RoadFeel/RoadFeelChannel.h"
#include "Connections/RoadFeel/RoadFeelDelivery.h"
#include "Connections/TrainerConnection/BleCentral.h"
#include "GeneratorCore/Generator/RattleLevel.h"
#include "Platform/CancelToken.h"
#include "Platform/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The road feel of the trainer link: the FE-C channel of the connected trainer, the commands owed to it
// and their writes (with response, one at a time under a watchdog, or paced without), and the issue
// the player is shown. The link owns it and gives it its central, the address of the trainer it is
// after and its clock; it reads them as they are at each step. Main thread only.
class TrainerRoadFeel : public QObject {
    Q_OBJECT

public:
    static constexpr double poll = 0.05;         // how often a stop looks at its delivery
    static constexpr double writeWatchdog = 2.0; // a write with response unanswered this long has failed

    TrainerRoadFeel(Clock& clock, const std::unique_ptr<BleCentral>& central, const std::optional<QString>& active,
                    QObject* parent = nullptr);
    // Wakes the stops still waiting; they end without touching anything.
    ~TrainerRoadFeel() override;

    bool available() const { return m_available; }
    const std::optional<QString>& issue() const { return m_issue; }
    bool hasPrivate() const { return m_hasPrivate; }
    const RoadFeelDelivery& delivery() const { return m_delivery; }

    // A service of the trainer at `address` with road feel: its stop goes out before any rattle.
    void setUp(const QString& address, const BleService& service);
    // Whether the trainer also has its own road-feel service, which another app may drive.
    void setHasPrivate(bool has);
    // The main loop's request; a stop that runs turns it into a stop.
    void request(RattleLevel level, double strength);
    // Writes what is owed now, and arms the pacing for what is owed later.
    void pump();
    // Returns when the stop is confirmed, the limit passed, the link went or `cancel` was cancelled.
    QCoro::Task<> stop(double timeout, CancelToken cancel);
    bool isPending(bool linkUp) const;

    // The answer to a write on this channel, in the order of the writes.
    void writeCompleted(const BleCharacteristic& characteristic, const BleError& error);
    // Logs a response of the channel; false when the characteristic is not the channel's.
    bool takeResponse(const BleCharacteristic& characteristic, const QByteArray& value);

    // The link was lost: a stop still owed is reported and owed again to the next connection.
    void windUp();
    // The channel goes; the delivery stays.
    void drop();
    // Everything goes: the channel, the delivery and the private service.
    void forget();

signals:
    // available, issue and hasPrivate
    void changed();

private:
    void handleWriteResult(const BleError& error);
    void setAvailable(bool available);
    void setIssue(const std::optional<QString>& issue);

    Clock& m_clock;
    const std::unique_ptr<BleCentral>& m_central;
    const std::optional<QString>& m_active;
    std::optional<RoadFeelChannel> m_channel;
    RoadFeelDelivery m_delivery;
    bool m_stopping = false;
    bool m_setUpStopOwed = false; // the set-up's stop goes out without response; its last copy clears the issue
    std::unique_ptr<ClockTimer> m_writeWatchdog;
    int m_abandonedWrites = 0; // given up by the watchdog, their answers still to come
    std::unique_ptr<ClockTimer> m_pacingTimer;
    bool m_available = false;
    std::optional<QString> m_issue;
    bool m_hasPrivate = false;
    // Cancelled as the road feel goes: wakes the stops still waiting.
    CancelToken m_ending;
};
