#pragma once

#include "Connections/HueReconnector/HueReconnector.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "support/DtlsTestServer.h"
#include "support/FakeHueBridge.h"
#include "support/TestCertificates.h"

#include <QString>

#include <memory>
#include <optional>

class Clock;

// A paired fake Hue Bridge on loopback, as the controller's tests and rigs set it up: certificates
// made at test time, the typical Bridge's routes, a saved pairing whose client reaches it, and for a
// real session the fixture's one area streaming to a DTLS peer. A fixture derives from it, so that
// its tests reach `bridge`, `certificates` and `dtls` directly.
class LoopbackBridge {
public:
    // Makes the certificates and the Bridge, with the typical Bridge's routes; false without them.
    [[nodiscard]] bool startBridge();
    // A DTLS peer for the light stream that knows the fake Bridge's pairing; false when it cannot listen.
    [[nodiscard]] bool startStream();
    // Answers a real session's requests: the start of the fixture's one area, its check (streaming by
    // this application), and the lamps' writes, which with `holdRestores` are held back.
    void routeStreamingArea(bool holdRestores = false);
    // The Bridge's answer to the check of the fixture's one area: streaming by this application.
    static QByteArray activeArea();

    // The pairing of the Bridge `bridgeID` at `host`, with the fake Bridge's keys, and a client on
    // `clock` that reaches the fake Bridge and trusts its root; absent when the client cannot be made.
    std::optional<HueReconnector::Connection>
    pairedConnection(Clock& clock, const HueInventory& inventory, const QString& host = QStringLiteral("127.0.0.1"),
                     const QString& bridgeID = QStringLiteral("001788fffe23bfc2")) const;
    // The inventory of the fixture tests/support/fixtures/hue/resource.json; absent when it cannot be read.
    static std::optional<HueInventory> readFixtureInventory();

    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> bridge;
    std::unique_ptr<DtlsTestServer> dtls;
};
