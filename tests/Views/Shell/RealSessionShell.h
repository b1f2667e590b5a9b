#pragma once

#include "ShellRig.h"
#include "support/DtlsTestServer.h"
#include "support/FakeHueBridge.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The windows around a real session: a paired fake Bridge on loopback, a DTLS peer for the light
// stream, the scripted trainer pedalling, and a round counting down. Lamp restores answer at once,
// or never with `holdRestores`.
class RealSessionShell : public ::testing::Test, public ShellRig {
protected:
    static inline const QByteArray areaID = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6"; // the fixture's one area
    static inline const QByteArray areaPath = "/clip/v2/resource/entertainment_configuration/" + areaID;

    explicit RealSessionShell(bool holdRestores = false) : m_holdRestores(holdRestores) {}

    void SetUp() override
    {
        certificates = TestCertificates::make();
        ASSERT_TRUE(certificates);
        bridge = std::make_unique<FakeHueBridge>(certificates->bridge);
        bridge->routeTypicalBridge();
        bridge->route("PUT", areaPath,
                      FakeHueBridge::Answer::json(R"({"data":[{"rid":")" + areaID + R"("}],"errors":[]})"));
        bridge->route("GET", areaPath,
                      FakeHueBridge::Answer::json(
                          R"({"errors":[],"data":[{"id":")" + areaID +
                          R"(","type":"entertainment_configuration","status":"active","active_streamer":{"rid":")" +
                          QByteArray(FakeHueBridge::applicationID).toUpper() +
                          R"(","rtype":"auth_v1"},"channels":[]}]})"));
        FakeHueBridge::Answer restored = FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})");
        bridge->route("PUT", "/clip/v2/resource/light/*", m_holdRestores ? restored.heldBack() : restored);
        dtls = std::make_unique<DtlsTestServer>(QByteArray(FakeHueBridge::applicationID),
                                                QByteArray::fromHex(FakeHueBridge::clientKey));
        ASSERT_TRUE(dtls->listen());
        streamPort = dtls->port();

        const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe23bfc2"),
                                     QString::fromLatin1(FakeHueBridge::applicationKey),
                                     QString::fromLatin1(FakeHueBridge::clientKey)};
        auto client =
            HueAPI::create(clock, pairing.host, pairing, std::nullopt, bridge->port(), QList{certificates->root});
        ASSERT_TRUE(client.ok());
        QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const auto decoded = HueInventory::decode(fixture.readAll());
        ASSERT_TRUE(decoded.ok());
        savedConnection =
            HueReconnector::Connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()), decoded->inventory};
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open();
        connectTrainer();
        pedal(150);
        model->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == SessionPhase::countdown; }, 20000))
            << model->errorText().toStdString();
    }

    // A restore still waiting on its request ends here, while the clock and the client's other parts
    // are still alive.
    void TearDown() override
    {
        engine.reset();
        app.reset();
        model.reset();
        savedConnection.reset();
        bridge.reset();
        QTest::qWait(200);
    }

    // The bodies of the lamp writes the Bridge received.
    QList<QJsonObject> lampWrites() const
    {
        QList<QJsonObject> bodies;
        for (const FakeHueBridge::Request& request : bridge->requests())
            if (request.method == "PUT" && request.path.startsWith("/clip/v2/resource/light/"))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }

    // Runs virtual time in small steps while the sockets answer in real time.
    template <typename Done> bool settle(Done done)
    {
        return QTest::qWaitFor(
            [&] {
                if (!done())
                    run(0.005);
                return done();
            },
            20000);
    }

    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> bridge;
    std::unique_ptr<DtlsTestServer> dtls;

private:
    bool m_holdRestores;
};
