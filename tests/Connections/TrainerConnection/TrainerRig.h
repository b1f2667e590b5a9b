#pragma once

#include "Connections/TrainerConnection/TrainerConnection.h"
#include "support/FakeBleCentral.h"
#include "support/FakeTrainers.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <ostream>

static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A trainer link on a scripted central and a manual clock, with its callbacks recorded.
struct TrainerRig {
    static inline const QString kickr = QStringLiteral("F1:22:33:44:55:66");
    static inline const QString neo = QStringLiteral("C0:FF:EE:00:00:01");

    ManualClock clock{1000.0};
    MemoryPreferences preferences;
    FakeBleCentral* central = nullptr; // owned by the link
    int centralsMade = 0;
    QList<FakeBleCentral::Peripheral> scripted; // given to every central the link makes
    QList<PowerReading> readings;
    int disconnects = 0;
    TrainerConnection link{preferences, clock, [this] {
                               auto made = std::make_unique<FakeBleCentral>(&clock);
                               central = made.get();
                               ++centralsMade;
                               for (const auto& p : scripted)
                                   central->addPeripheral(p);
                               return made;
                           }};

    TrainerRig()
    {
        QObject::connect(&link, &TrainerConnection::readingDecoded,
                         [this](const PowerReading& r) { readings.append(r); });
        QObject::connect(&link, &TrainerConnection::disconnected, [this] { ++disconnects; });
    }

    void settle()
    {
        if (central)
            central->deliver();
    }
    // Moves time to `end` in steps of at most `step`, delivering what each step causes; `tick` runs at
    // every step, as the main loop would. `end` is reached exactly, so a deadline computed the same way
    // (start + limit) is met.
    void runUntil(double end, double step = 0.01, const std::function<void()>& tick = {})
    {
        settle();
        while (clock.now() < end) {
            const double next = std::min(clock.now() + step, end);
            clock.advance(next - clock.now());
            if (tick)
                tick();
            settle();
        }
    }
    void run(double seconds, double step = 0.01, const std::function<void()>& tick = {})
    {
        runUntil(clock.now() + seconds, step, tick);
    }
    void powerOn()
    {
        central->setState(BleCentralState::poweredOn);
        settle();
    }
    // scan(), Bluetooth on, one advertisement of each scripted peripheral.
    void scanAndHear(const QStringList& addresses)
    {
        link.scan();
        if (central->state() != BleCentralState::poweredOn)
            powerOn();
        settle();
        for (const QString& a : addresses)
            central->advertise(a);
        settle();
    }
    // A connected trainer: scanned, picked, set up, power notifications on.
    void connectTrainer(const FakeBleCentral::Peripheral& peripheral)
    {
        scripted.append(peripheral);
        if (central)
            central->addPeripheral(peripheral);
        scanAndHear({peripheral.address});
        link.connect(peripheral.address);
        settle();
        ASSERT_TRUE(link.connectedName().has_value()) << link.status().toStdString();
    }
    QStringList callsSince(qsizetype from) const { return central->calls().mid(from); }
};
