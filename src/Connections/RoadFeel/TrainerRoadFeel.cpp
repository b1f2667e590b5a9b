#include "Connections/RoadFeel/TrainerRoadFeel.h"

#include <QPointer>

namespace {

const QString rattleRefused =
    QStringLiteral("The bike couldn't accept the rattle command. Disable pedal rattle and check the connection.");
const QString stopUnconfirmed =
    QStringLiteral("The bike hasn't confirmed the rattle stop. Check it before starting another app.");
const QString lostBeforeStop =
    QStringLiteral("Bike connection lost before the rattle stop was confirmed. Check the pedals.");
const QString writeUnanswered = QStringLiteral("The bike didn't answer the road-feel command.");

} // namespace

TrainerRoadFeel::TrainerRoadFeel(Clock& clock, const std::unique_ptr<BleCentral>& central,
                                 const std::optional<QString>& active, QObject* parent)
    : QObject(parent), m_clock(clock), m_central(central), m_active(active)
{}

TrainerRoadFeel::~TrainerRoadFeel()
{
    m_ending.cancel();
}

void TrainerRoadFeel::setUp(const QString& address, const BleService& service)
{
    const std::optional<RoadFeelChannel> channel = RoadFeelChannel::find(service);
    if (!channel)
        return;
    m_channel = channel;
    setAvailable(true);
    // The trainer is sent a stop before any rattle.
    m_delivery.startWithAStop();
    m_setUpStopOwed = !channel->writesWithResponse();
    pump();
    if (channel->responses)
        m_central->setNotify(address, *channel->responses, true);
}

void TrainerRoadFeel::request(RattleLevel level, double strength)
{
    if (!m_channel || !m_active)
        return;
    m_delivery.request(m_stopping ? RattleLevel::off : level, strength);
    pump();
}

void TrainerRoadFeel::pump()
{
    if (!m_channel || !m_active || !m_central)
        return;
    const bool withResponse = m_channel->writesWithResponse();
    const double now = m_clock.now();
    // Qt tells nothing like "ready to send without response": the link counts as ready, and the pacing
    // of the stop copies bounds the writes.
    if (const std::optional<RoadFeelDelivery::Command> command = m_delivery.nextWrite(now, withResponse)) {
        const FECRoadFeel::Frame frame = command->frame();
        m_central->writeValue(*m_active, m_channel->characteristic,
                              QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())),
                              withResponse ? BleWriteType::withResponse : BleWriteType::withoutResponse);
        if (withResponse) {
            // One lost confirmation must not hold road feel (and the update gate) for good.
            m_writeWatchdog = m_clock.startTimer(writeWatchdog, false, [this] {
                ++m_abandonedWrites;
                handleWriteResult(writeUnanswered);
            });
        } else if (m_setUpStopOwed && m_delivery.desired.level == RattleLevel::off && m_delivery.stopCopies == 0) {
            // Without responses the last copy of the set-up's stop is as sure as this trainer can be.
            m_setUpStopOwed = false;
            setIssue(std::nullopt);
        }
    }
    // The next copy or retry goes out when its wait is over, ticks or not.
    const bool owed = m_delivery.stopCopies > 0 || !(m_delivery.desired == m_delivery.delivered);
    if (!m_delivery.inFlight && owed && m_delivery.retryAfter > now && !m_delivery.hasGivenUp())
        m_pacingTimer = m_clock.startTimer(m_delivery.retryAfter - now, false, [this] { pump(); });
}

void TrainerRoadFeel::writeCompleted(const BleCharacteristic& characteristic, const BleError& error)
{
    if (!m_channel || characteristic != m_channel->characteristic)
        return;
    // Answers come in the order of the writes: this one belongs to a write the watchdog gave up on.
    if (m_abandonedWrites > 0) {
        --m_abandonedWrites;
        return;
    }
    handleWriteResult(error);
}

bool TrainerRoadFeel::takeResponse(const BleCharacteristic& characteristic, const QByteArray& value)
{
    if (!m_channel || !m_channel->responses || characteristic != *m_channel->responses)
        return false;
    RoadFeelChannel::logResponse(value);
    return true;
}

void TrainerRoadFeel::handleWriteResult(const BleError& error)
{
    m_writeWatchdog.reset();
    m_delivery.acknowledge(!error, m_clock.now());
    if (error) {
        RoadFeelChannel::logError(*error);
        if (m_delivery.failures >= RoadFeelDelivery::failuresBeforeGivingUp)
            setIssue(rattleRefused);
    } else {
        setIssue(std::nullopt);
    }
    pump();
}

QCoro::Task<> TrainerRoadFeel::stop(double timeout, CancelToken cancel)
{
    if (!m_channel || !m_active)
        co_return;
    m_stopping = true;
    m_delivery.request(RattleLevel::off, 0.0);
    // A delivery that had given up tries again.
    m_delivery.retryNow();
    const double start = m_clock.now();
    pump();

    // The poll wakes early for the caller's cancel and for the end of this object.
    const QPointer<TrainerRoadFeel> alive(this);
    CancelToken wake;
    const CancelToken::Subscription fromCaller = cancel.subscribe([wake] { wake.cancel(); });
    const CancelToken::Subscription fromEnding = m_ending.subscribe([wake] { wake.cancel(); });
    if (cancel.isCancelled())
        wake.cancel();
    while (m_delivery.needsStop()) {
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken pass = wake;
        co_await m_clock.wait(poll, std::move(pass));
        if (!alive)
            co_return;
        if (cancel.isCancelled() || m_clock.now() >= start + timeout || !m_active)
            break;
        pump();
    }
    if (m_delivery.needsStop())
        setIssue(stopUnconfirmed);
    m_stopping = false;
}

bool TrainerRoadFeel::isPending(bool linkUp) const
{
    if (m_stopping)
        return true;
    return m_channel && m_active && linkUp && m_delivery.isTryingToStop();
}

void TrainerRoadFeel::windUp()
{
    const bool owed = m_delivery.needsStop();
    if (owed)
        setIssue(lostBeforeStop);
    m_delivery = RoadFeelDelivery{};
    if (owed)
        m_delivery.startWithAStop();
    drop();
}

void TrainerRoadFeel::drop()
{
    m_channel.reset();
    m_writeWatchdog.reset();
    m_abandonedWrites = 0;
    m_pacingTimer.reset();
    m_setUpStopOwed = false;
    setAvailable(false);
}

void TrainerRoadFeel::forget()
{
    drop();
    m_delivery = RoadFeelDelivery{};
    setHasPrivate(false);
}

void TrainerRoadFeel::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit changed();
}

void TrainerRoadFeel::setIssue(const std::optional<QString>& issue)
{
    if (m_issue == issue)
        return;
    m_issue = issue;
    emit changed();
}

void TrainerRoadFeel::setHasPrivate(bool has)
{
    if (m_hasPrivate == has)
        return;
    m_hasPrivate = has;
    emit changed();
}
