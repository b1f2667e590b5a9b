/*
 * Sets up the HTTPS Bridge and the DTLS peer around one shared pairing, so that a client made by
 * pairedConnection() can talk to both. startBridge() must have succeeded before
 * routeStreamingArea() or pairedConnection(), which use the Bridge and the certificates without
 * checking for them; startStream() needs neither.
 */
#include "support/LoopbackBridge.h"

#include "Connections/HueAPI/HueAPI.h"
#include "Connections/HueAPI/HueCredentials.h"

#include <QFile>

namespace {

const QByteArray areaID = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6"; // the fixture's one area
// Must stay below areaID, since globals in one file are initialised in the order they are defined.
const QByteArray areaPath = "/clip/v2/resource/entertainment_configuration/" + areaID;

} // namespace

bool LoopbackBridge::startBridge()
{
    certificates = TestCertificates::make();
    if (!certificates)
        return false;
    bridge = std::make_unique<FakeHueBridge>(certificates->bridge);
    bridge->routeTypicalBridge();
    return true;
}

bool LoopbackBridge::startStream()
{
    // The peer gets the key as raw bytes, 16 from the 32 hex digits, while the pairing in
    // pairedConnection() carries the hex text.
    dtls = std::make_unique<DtlsTestServer>(QByteArray(FakeHueBridge::applicationID),
                                            QByteArray::fromHex(FakeHueBridge::clientKey));
    return dtls->listen();
}

void LoopbackBridge::routeStreamingArea(bool holdRestores)
{
    bridge->route("PUT", areaPath,
                  FakeHueBridge::Answer::json(R"({"data":[{"rid":")" + areaID + R"("}],"errors":[]})"));
    // A fixed answer: the area reads as active even before any "start" arrives, and still does
    // after a "stop".
    bridge->route("GET", areaPath, FakeHueBridge::Answer::json(activeArea()));
    FakeHueBridge::Answer restored = FakeHueBridge::Answer::json(R"({"data":[],"errors":[]})");
    bridge->route("PUT", "/clip/v2/resource/light/*", holdRestores ? restored.heldBack() : restored);
}

QByteArray LoopbackBridge::activeArea()
{
    // The streamer's id is put in upper case, unlike the constant it comes from, so a client finds
    // itself here only if it compares ids without regard to case.
    return R"({"errors":[],"data":[{"id":")" + areaID +
           R"(","type":"entertainment_configuration","status":"active","active_streamer":{"rid":")" +
           QByteArray(FakeHueBridge::applicationID).toUpper() + R"(","rtype":"auth_v1"},"channels":[]}]})";
}

std::optional<HueReconnector::Connection> LoopbackBridge::pairedConnection(Clock& clock, const HueInventory& inventory,
                                                                           const QString& host,
                                                                           const QString& bridgeID) const
{
    const HueCredentials pairing{host, bridgeID, QString::fromLatin1(FakeHueBridge::applicationKey),
                                 QString::fromLatin1(FakeHueBridge::clientKey)};
    // Only the fake's own root is handed over, and the port is the one it listens on, so the
    // Bridge must already be running.
    auto client = HueAPI::create(clock, pairing.host, pairing, std::nullopt, bridge->port(), QList{certificates->root});
    if (!client.ok())
        return std::nullopt;
    return HueReconnector::Connection{pairing, std::shared_ptr<HueAPI>(std::move(client).value()), inventory};
}

std::optional<HueInventory> LoopbackBridge::readFixtureInventory()
{
    QFile fixture(QStringLiteral(GLOWMILL_HUE_FIXTURES "/resource.json"));
    if (!fixture.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto decoded = HueInventory::decode(fixture.readAll());
    if (!decoded.ok())
        return std::nullopt;
    return decoded->inventory;
}
