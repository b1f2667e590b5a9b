#pragma once

#include "ShellRig.h"
#include "support/LoopbackBridge.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The windows around a real session: a paired fake Bridge on loopback, a DTLS peer for the light
// stream, the scripted trainer pedalling, and a round counting down. Lamp restores answer at once,
// or never with `holdRestores`.
class RealSessionShell : public ::testing::Test, public ShellRig, public LoopbackBridge {
protected:
    explicit RealSessionShell(bool holdRestores = false) : m_holdRestores(holdRestores) {}

    void SetUp() override
    {
        ASSERT_TRUE(startBridge());
        routeStreamingArea(m_holdRestores);
        ASSERT_TRUE(startStream());
        streamPort = dtls->port();

        const std::optional<HueInventory> inventory = readFixtureInventory();
        ASSERT_TRUE(inventory);
        savedConnection = pairedConnection(clock, *inventory);
        ASSERT_TRUE(savedConnection);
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

private:
    bool m_holdRestores;
};
