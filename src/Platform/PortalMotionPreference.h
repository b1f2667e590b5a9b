#pragma once

#include "Platform/MotionPreference.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>

class BusNameOwner;

// The desktop's "enable-animations" (org.gnome.desktop.interface), read through the XDG settings
// portal on the session bus and kept up to date from its SettingChanged signal: animations off means
// reduce motion. Without a portal, or with a portal that does not know the key, motion is allowed.
// The value is read again whenever the portal (re)appears; only the portal itself is listened to.
class PortalMotionPreference final : public MotionPreference {
    Q_OBJECT

public:
    explicit PortalMotionPreference(QDBusConnection sessionBus, QObject* parent = nullptr);

    bool reduceMotion() const override { return m_reduceMotion; }

private slots:
    // Taken as the whole message: QtDBus will not hand a signal's variant to a typed slot here.
    void settingChanged(const QDBusMessage& signal);

private:
    QCoro::Task<> read();
    void take(const QVariant& value);
    void setReduceMotion(bool reduce);

    QDBusConnection m_sessionBus;
    BusNameOwner* m_portal = nullptr;
    bool m_reduceMotion = false;
    // Counts reads, so that only the latest answer counts.
    int m_readGeneration = 0;
};
