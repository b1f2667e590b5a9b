/*
 * Runs a fake Bridge on loopback and builds clients that trust only the test root. SetUp makes the
 * certificates first, because the server takes its identity from them, and client() then reads the
 * server's port, so it needs SetUp to have passed. A test changes what the server presents or
 * answers through bridge, then sends requests through the client it was given.
 */
#pragma once

#include "Connections/HueAPI/HueAPI.h"
#include "support/AwaitTask.h"
#include "support/FakeHueBridge.h"
#include "support/ManualClock.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <memory>

// A client on a ManualClock against a fake Bridge on loopback that trusts the test root.
class HueAPIBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificates = TestCertificates::make();
        ASSERT_TRUE(certificates);
        bridge = std::make_unique<FakeHueBridge>(certificates->bridge);
    }

    static HueCredentials pairing(const QString& bridgeID = QStringLiteral("00e41290957ce8b5"))
    {
        return {QStringLiteral("127.0.0.1"), bridgeID, QString::fromLatin1(FakeHueBridge::applicationKey),
                QString::fromLatin1(FakeHueBridge::clientKey)};
    }

    // Leaving out credentials pairs the client with the default Bridge ID, while std::nullopt
    // makes it unpaired. A failed creation is recorded and gives null, so callers assert on the
    // result first.
    std::unique_ptr<HueAPI> client(std::optional<HueCredentials> credentials = pairing(),
                                   std::optional<QString> expectedID = std::nullopt)
    {
        auto made = HueAPI::create(clock, QStringLiteral("127.0.0.1"), std::move(credentials), std::move(expectedID),
                                   bridge->port(), QList{certificates->root});
        if (!made) {
            ADD_FAILURE() << "client not created: " << made.error().description().toStdString();
            return nullptr;
        }
        return std::move(made).value();
    }

    ManualClock clock;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> bridge;
};

inline std::string text(const AppError& error)
{
    return error.description().toStdString();
}
