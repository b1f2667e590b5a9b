#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One Glowmill per user session. The first launch owns the application id on the session bus and
// answers org.freedesktop.Application's Activate on the object of the same name; a later launch asks
// it to come forward and ends without touching anything else. Without a session bus a lock file in
// the user's runtime folder stands in; a later launch cannot reach the running one then. What was
// claimed is held until this object is gone (a lock left by a process that died is taken over).
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process is the one Glowmill: it holds the bus name or the lock (or, where neither
        // could be tried, runs unguarded, which is logged).
        first,
        // Another Glowmill runs and has answered the request to come forward.
        activatedOther,
        // Another Glowmill runs but could not be asked to come forward (no bus, or it did not answer).
        otherRunning,
    };

    // The object path of the application on the bus, from the application id.
    static QString objectPath();
    // The lock's place in `runtimeFolder`.
    static QString lockPath(const QString& runtimeFolder);
    // Activate's platform data for a launch with this environment: the launcher's startup token
    // under the names the convention gives it, where the launcher set one.
    static QVariantMap platformData(const QProcessEnvironment& environment);

    // `runtimeFolder` gives $XDG_RUNTIME_DIR; it is asked only where the bus is not connected.
    SingleInstance(QDBusConnection sessionBus, std::function<QString()> runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Decides, once, with blocking calls: before the program builds anything that reads or changes
    // its files or devices. `platformData` goes to the running one's Activate.
    Claim claim(const QVariantMap& platformData);

    // Gives up the bus name or the lock now, for a process that only has to end: an update's new
    // program, started next, must find them free or it would take this one for a Glowmill still
    // running and end at once.
    void release();

public slots:
    // org.freedesktop.Application.Activate, for other launches on the bus.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    // Another launch asked for the main window; `activationToken` is the launcher's token it brought,
    // or empty.
    void activationRequested(const QString& activationToken);

private:
    enum class BusAnswer { owned, taken, unavailable };
    BusAnswer ownBusName();
    Claim claimLock();

    QDBusConnection m_bus;
    std::function<QString()> m_runtimeFolder;
    bool m_ownsName = false;
    std::unique_ptr<QLockFile> m_lock;
};
