#pragma once

#include "Platform/ScreenReader.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QStringList>
#include <QVariantMap>

class BusNameOwner;

// AT-SPI's "ScreenReaderEnabled" on org.a11y.Status. The accessibility bus launcher publishes it on
// the session bus (org.a11y.Bus at /org/a11y/bus), which is what this reads, and announces its changes
// with PropertiesChanged. When the launcher goes away no screen reader counts as running; when it
// (re)appears the property is read again. Only the launcher itself is listened to.
class AtSpiScreenReader final : public ScreenReader, protected QDBusContext {
    Q_OBJECT

public:
    explicit AtSpiScreenReader(QDBusConnection sessionBus, QObject* parent = nullptr);

    bool running() const override { return m_running; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QCoro::Task<> read();
    void take(const QVariant& value);
    void setRunning(bool running);

    QDBusConnection m_sessionBus;
    BusNameOwner* m_launcher = nullptr;
    bool m_running = false;
    int m_readGeneration = 0;
};
