#include "Connections/HueStreamer/HueStreamer.h"
#include "Platform/SystemClock.h"
#include "support/DtlsTestServer.h"

#include "FloorComparison.h"
#include "PlainFrameEncoder.h"
#include "SealAndSend.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double sendGoal = 1.5;

const QString areaID = QStringLiteral("5d3a2c1b-7e6f-4a09-8b1c-0d2e3f405162");
const QString applicationID = QStringLiteral("8c1d5d2e-4b0a-4c3e-9f11-2a7b6c5d4e3f");
const QString clientKeyHex = QStringLiteral("00112233445566778899aabbccddeeff");

// Sockets and timers need an application object; the benchmark main makes none.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "StreamerBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// One frame of ten channels per call: encoded, encrypted and sent to a DTLS peer on loopback.
void SendTenChannelFrame(benchmark::State& state)
{
    ensureApplication();
    SystemClock clock;
    DtlsTestServer peer(applicationID.toUtf8(), QByteArray::fromHex(clientKeyHex.toLatin1()));
    if (!peer.listen()) {
        state.SkipWithError("no loopback port");
        return;
    }
    HueStreamer streamer(clock);
    const HueCredentials pairing{QStringLiteral("127.0.0.1"), QStringLiteral("001788fffe123456"),
                                 QStringLiteral("glowmill-application-key"), clientKeyHex};
    const Result<void> connected = QCoro::waitFor(streamer.connect(pairing, applicationID, peer.port()));
    if (!connected) {
        state.SkipWithError(connected.error().description().toStdString().c_str());
        return;
    }

    std::vector<HueStreamPacket::Channel> channels;
    for (std::uint8_t id = 0; id < 10; ++id)
        channels.emplace_back(id, RGB::warm.scaled(0.1 * id));
    // The session's header, made once, as the controller makes it when a session starts.
    const HueStreamHeader header = *HueStreamHeader::forArea(areaID);
    if (HueStreamPacket::encode(header, 3, channels) != PlainFrameEncoder::encode(header, 3, channels)) {
        state.SkipWithError("the floor's frame differs from the encoder's");
        return;
    }
    SealAndSend floor(HueStreamPacket::headerSize + HueStreamPacket::channelSize * channels.size());
    if (!floor.ready()) {
        state.SkipWithError("the floor has no loopback socket or cipher");
        return;
    }

    // The peer reads nothing while the loop runs; loopback drops what overflows its buffer, which
    // costs the sender nothing.
    // A frame the socket refuses costs less than one sent, so the share sent is reported beside the time.
    double calls = 0;
    const auto sendFrame = [&] {
        ++calls;
        streamer.send(header, channels);
    };
    std::uint8_t sequence = 0;
    const auto encodeSealAndSend = [&] { floor(*PlainFrameEncoder::encode(header, sequence++, channels)); };
    FloorComparison::compare(state, "plain encode, one AES-128-GCM seal of a DTLS record, one send() on loopback",
                             sendFrame, encodeSealAndSend, sendGoal);

    if (streamer.sentFrames() == 0)
        state.SkipWithError("no frame was sent");
    else
        state.counters["sent"] = static_cast<double>(streamer.sentFrames()) / calls;
}

BENCHMARK(SendTenChannelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
