// What a player feels of a real session: the controller on its test seams with the real clock, so its
// own 40 ms timer drives the ticks, a fake trainer whose power samples arrive at moments of their own,
// and the DTLS peer on loopback in a thread of its own, which notes when each datagram arrives.
//
// Latency: from a power sample leaving the fake central to the arrival of the first datagram whose
// brightness is the sample's. Free ride with no smoothing, so each sample alone sets the brightness;
// the samples alternate between two wattages above the sputter, so each one changes the frame. The
// design limit is one frame period: a sample waits at most one tick. Spacing: between datagrams.
//
// Usage: SessionLatency [SECONDS] (default 30). Prints a summary, then its rows of the floor table.
#include "support/DtlsTestServer.h"

#include "FloorTableReporter.h"
#include "Platform/SystemClock.h"
#include "RealSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr double framePeriodNs = 40e6;
constexpr double latencyP99GoalNs = 41e6;
constexpr double lowWatts = 80;   // 0.4 of the default full-light watts
constexpr double highWatts = 160; // 0.8

// The peer in its own thread with its own event loop, so that a datagram's arrival is noted when it
// arrives, not when the controller's thread gets round to it.
class PeerThread {
public:
    struct Arrival {
        Steady::time_point at;
        int red = -1; // channel 0's red, which the brightness sets
    };

    PeerThread()
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_port.has_value(); });
    }
    ~PeerThread()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_loop)
                QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        }
        m_thread->wait();
    }

    quint16 port() const { return *m_port; }
    std::vector<Arrival> arrivals()
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    void run()
    {
        DtlsTestServer peer(QByteArray(FakeHueBridge::applicationID), QByteArray::fromHex(FakeHueBridge::clientKey));
        const bool listening = peer.listen();
        QEventLoop loop;
        QObject::connect(&peer, &DtlsTestServer::frameReceived, &peer, [this](const QByteArray& message) {
            const Steady::time_point at = Steady::now();
            const std::optional<DtlsTestServer::Frame> frame = DtlsTestServer::decode(message);
            std::lock_guard lock(m_mutex);
            m_arrivals.push_back({at, frame && !frame->channels.isEmpty() ? frame->channels.front().red : -1});
        });
        {
            std::lock_guard lock(m_mutex);
            m_loop = &loop;
            m_port = listening ? peer.port() : quint16(0);
        }
        m_ready.notify_all();
        loop.exec();
        std::lock_guard lock(m_mutex);
        m_loop = nullptr;
    }

    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<quint16> m_port;
    QEventLoop* m_loop = nullptr;
    std::vector<Arrival> m_arrivals;
};

// Channel 0's red on the wire at a brightness, as the encoder rounds it.
int wireRed(double brightness)
{
    return int(std::round(std::clamp(RGB::warm.scaled(brightness).r, 0.0, 1.0) * 65535));
}

struct Spread {
    double mean = 0, p99 = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double v : values)
        sum += v;
    s.mean = sum / double(values.size());
    s.p99 = values[std::min(values.size() - 1, std::size_t(std::ceil(0.99 * double(values.size()))) - 1)];
    s.max = values.back();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const double seconds = argc > 1 ? std::max(5.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 30.0;

    PeerThread peer;
    if (peer.port() == 0) {
        std::fprintf(stderr, "SessionLatency: no loopback port\n");
        return 1;
    }
    SystemClock clock;
    GeneratorSettings settings;
    settings.smoothing = 0;
    RealSession session(clock, peer.port(), 0, settings);
    if (const std::optional<QString> failed = session.startToCountdown()) {
        std::fprintf(stderr, "SessionLatency: %s\n", qPrintable(*failed));
        return 1;
    }
    AppModel& model = session.model();
    QElapsedTimer waited;
    waited.start();
    while (model.phase() == SessionPhase::countdown && waited.elapsed() < 10000) {
        session.pedal(lowWatts);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (model.phase() != SessionPhase::running) {
        std::fprintf(stderr, "SessionLatency: the session did not run: %s\n", qPrintable(model.errorText()));
        return 1;
    }

    // Samples at moments unrelated to the ticks: 70 to 170 ms apart, each the other wattage.
    struct Sample {
        Steady::time_point at;
        int red;
    };
    std::vector<Sample> samples;
    bool high = false;
    QTimer sampler;
    sampler.setSingleShot(true);
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        high = !high;
        const double watts = high ? highWatts : lowWatts;
        samples.push_back({Steady::now(), wireRed(watts / settings.fullWatts)});
        session.pedal(watts);
        sampler.start(70 + int(QRandomGenerator::global()->bounded(100)));
    });
    sampler.start(100);
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    sampler.stop();
    const SessionPhase phase = model.phase();
    if (phase != SessionPhase::running) {
        std::fprintf(stderr, "SessionLatency: the session left the running phase: %s\n",
                     qPrintable(model.statusNoteText()));
        return 1;
    }

    // Each sample's datagram: the first to arrive after it that shows its brightness, as long as no later
    // sample came first (then the frame may be the later one's).
    const std::vector<PeerThread::Arrival> arrivals = peer.arrivals();
    std::vector<double> latencies;
    int unmatched = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        while (from < arrivals.size() && arrivals[from].at < samples[i].at)
            ++from;
        const Steady::time_point next = i + 1 < samples.size() ? samples[i + 1].at : Steady::time_point::max();
        std::optional<double> latency;
        for (std::size_t j = from; j < arrivals.size() && arrivals[j].at < next; ++j) {
            if (arrivals[j].red == samples[i].red) {
                latency = std::chrono::duration<double, std::nano>(arrivals[j].at - samples[i].at).count();
                break;
            }
        }
        if (latency)
            latencies.push_back(*latency);
        else if (i + 1 < samples.size())
            ++unmatched;
    }
    std::vector<double> spacing;
    for (std::size_t j = 1; j < arrivals.size(); ++j)
        spacing.push_back(std::chrono::duration<double, std::nano>(arrivals[j].at - arrivals[j - 1].at).count());

    const Spread latency = spread(latencies);
    const Spread gaps = spread(spacing);
    std::printf("%.0f s of a real session: %zu samples, %zu matched, %d never shown before the next; %zu datagrams\n",
                seconds, samples.size(), latencies.size(), unmatched, arrivals.size());
    std::printf("sample -> datagram: mean %.2f ms, p99 %.2f ms, max %.2f ms\n", latency.mean / 1e6, latency.p99 / 1e6,
                latency.max / 1e6);
    std::printf("frame spacing:      mean %.2f ms, p99 %.2f ms, max %.2f ms\n", gaps.mean / 1e6, gaps.p99 / 1e6,
                gaps.max / 1e6);
    std::fflush(stdout);

    const std::string half = "half a frame period (20 ms): a sample's mean wait for the next tick";
    const std::string period = "one frame period (40 ms): a sample waits at most one tick";
    FloorTableReporter::printRow("latency sample->datagram, mean", latency.mean, framePeriodNs / 2, 0, half);
    FloorTableReporter::printRow("latency sample->datagram, p99", latency.p99, framePeriodNs,
                                 latencyP99GoalNs / framePeriodNs, period);
    FloorTableReporter::printRow("latency sample->datagram, max", latency.max, framePeriodNs, 0, period);
    const std::string timer = "the 40 ms timer's period";
    FloorTableReporter::printRow("frame spacing, mean", gaps.mean, framePeriodNs, 0, timer);
    FloorTableReporter::printRow("frame spacing, p99", gaps.p99, framePeriodNs, 0, timer);
    FloorTableReporter::printRow("frame spacing, max", gaps.max, framePeriodNs, 0, timer);
    return unmatched > int(samples.size() / 20) ? 1 : 0;
}
