// The Bridge link alone: the saved-Bridge reconnect through a scripted loader, forgetting through a
// scripted keyring, and the refusals that ask the Bridge nothing.
#include "App/BridgeLink.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Stands both for the paired Bridge and for the one named by a recovery record, so the two can be
// made to match.
const QString savedBridgeID = QStringLiteral("001788fffe123456");

// The link is given the clock, the preferences and the reconnector, so it is declared after them:
// members are destroyed in reverse order and it goes first.
struct BridgeLinkPiece : testing::Test {
    ManualClock clock;
    MemoryPreferences preferences;
    HueReconnector reconnector;
    // Read through a function each time the link asks, so a test can set it after the link was
    // built.
    std::optional<QString> recoveryBridge;
    // What the saved-Bridge loader finds, or the failure it ends with.
    std::optional<HueReconnector::Connection> saved;
    std::optional<AppError> loadFailure;
    std::optional<AppError> removeFailure;
    // Counts removals that succeeded. The scripted keyring returns its failure before it gets
    // here.
    int removals = 0;
    std::unique_ptr<BridgeLink> link;

    BridgeLinkPiece()
    {
        AppServices::Hue services;
        // Looks at the members when it runs, so a test can change the outcome between two
        // reconnects. With neither a failure nor a connection set it returns an empty result,
        // which means no pairing was saved.
        services.loadSaved = [this](std::optional<QString>, CancelToken) -> QCoro::Task<HueReconnector::Outcome> {
            if (loadFailure)
                co_return *loadFailure;
            co_return saved;
        };
        services.removeCredentials = [this]() -> QCoro::Task<Result<void>> {
            if (removeFailure)
                co_return *removeFailure;
            ++removals;
            co_return Result<void>::success();
        };
        link = std::make_unique<BridgeLink>(clock, preferences, std::move(services), reconnector,
                                            [this] { return recoveryBridge; });
        // Tells the link when the reconnector starts and ends, which the fixture has to pass on.
        // With the link as context object the connection ends when the link is destroyed, so the
        // function can't run on a link that is gone.
        QObject::connect(&reconnector, &HueReconnector::runningChanged, link.get(),
                         [this](bool running) { link->setReconnecting(running); });
    }

    ~BridgeLinkPiece() override
    {
        // The link goes first, and events still posted are then delivered while the clock and the
        // reconnector exist.
        link.reset();
        QCoreApplication::sendPostedEvents();
    }

    // A paired Bridge that is asked nothing, with one lamp.
    HueReconnector::Connection connection()
    {
        const HueCredentials pairing{QStringLiteral("192.168.1.20"), savedBridgeID, QStringLiteral("key"),
                                     QStringLiteral("00112233445566778899aabbccddeeff")};
        Result<std::unique_ptr<HueAPI>> client = HueAPI::create(clock, pairing.host, pairing);
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(client.ok());
        HueResource lamp;
        lamp.id = QStringLiteral("lamp");
        lamp.type = QStringLiteral("light");
        return {pairing, std::shared_ptr<HueAPI>(std::move(client).value()), HueInventory({lamp})};
    }

    // Work alternates between the event loop and the clock: an event may set a timer, and a timer
    // may post the next event. Five rounds let such a chain finish, where one could stop halfway.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock.runDue();
        }
    }
};

} // namespace

TEST_F(BridgeLinkPiece, AReconnectTakesTheSavedBridgeAndIsBusyOnlyWhileItRuns)
{
    saved = connection();
    // The spies are attached before the reconnect so that the first change to busy is counted too.
    QSignalSpy reconnected(link.get(), &BridgeLink::reconnected);
    QSignalSpy busy(link.get(), &BridgeLink::busyChanged);
    link->reconnect();
    settle();
    EXPECT_EQ(reconnected.count(), 1);
    EXPECT_TRUE(link->connected());
    EXPECT_EQ(link->host(), "192.168.1.20");
    EXPECT_EQ(link->pairingHost(), "192.168.1.20");
    EXPECT_EQ(preferences.string("bridgeHost"), "192.168.1.20");
    EXPECT_EQ(link->inventory().resources.size(), 1);
    ASSERT_TRUE(link->client());
    EXPECT_FALSE(link->busy());
    EXPECT_FALSE(link->reconnecting());
    EXPECT_EQ(busy.count(), 2) << "busy, then free";
}

TEST_F(BridgeLinkPiece, AFailedReconnectSaysSoAndFindingNothingSaysNothing)
{
    loadFailure = AppError::message(QStringLiteral("The keyring is locked."));
    link->reconnect();
    settle();
    EXPECT_FALSE(link->connected());
    EXPECT_EQ(link->message(), "Saved Bridge unavailable: The keyring is locked. Select your Bridge to reconnect, or "
                               "try the demo.");

    // The loader now ends with an empty result. The message from the first attempt must be gone as
    // well, so this also proves that a new attempt clears it.
    loadFailure.reset();
    link->reconnect();
    settle();
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->message().has_value()) << "no saved pairing is no failure";
}

TEST_F(BridgeLinkPiece, APairingRefusesToSwitchAwayFromTheRecordsBridge)
{
    // The record names the Bridge ending in 123456 and the pairing asks for the one ending in
    // 999999. There is no settle() here, because the refusal must come at once, before anything is
    // started.
    recoveryBridge = savedBridgeID;
    link->pair("192.168.1.30", std::nullopt, QStringLiteral("001788fffe999999"));
    EXPECT_EQ(link->message(), "Restore the saved lights on the original Bridge before switching Bridges.");
    EXPECT_FALSE(link->busy());
    EXPECT_FALSE(link->pairing().has_value());
    EXPECT_EQ(link->pairingSecondsLeft(), 0);
}

TEST_F(BridgeLinkPiece, ForgetRemovesThePairingOrReportsTheKeyringsFailure)
{
    saved = connection();
    link->reconnect();
    settle();
    ASSERT_TRUE(link->connected());

    // The failing removal comes first, while the link is connected, to show that the link lets go
    // of the Bridge after the keyring has done so and not before.
    removeFailure = AppError::message(QStringLiteral("Couldn't remove the Hue keyring item."));
    QSignalSpy failed(link.get(), &BridgeLink::failed);
    link->forget();
    settle();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(), "Couldn't remove the Hue keyring item.");
    EXPECT_TRUE(link->connected()) << "nothing is forgotten that the keyring still holds";
    EXPECT_FALSE(link->busy());

    removeFailure.reset();
    QSignalSpy forgotten(link.get(), &BridgeLink::forgotten);
    link->forget();
    settle();
    EXPECT_EQ(forgotten.count(), 1);
    // One and not two, since the first attempt failed and was not counted.
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->client());
    EXPECT_FALSE(link->host().has_value());
    EXPECT_FALSE(preferences.contains("bridgeHost"));
    EXPECT_TRUE(link->inventory().resources.isEmpty());
}
