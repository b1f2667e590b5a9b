#pragma once

#include "App/AppModel.h"
#include "Platform/CancelToken.h"
#include "Updates/UpdateError.h"
#include "Updates/UpdaterController.h"
#include "Updates/UpdaterDelegate.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class Clock;

// The application's one update controller. It decides whether the updater may run at all in this
// build, starts it with checks that send nothing about the computer and download nothing on their
// own, mirrors whether a check can be made and whether checks are automatic, and answers the
// updater's two questions so that an update never gets in the way of the lamps: a check is refused,
// and an install is held back, while the controller is busy (`AppModel::busyForUpdates`).
//
// Without its controller it fails closed: no check runs and no install goes ahead. Main thread only.
class AppUpdates final : public QObject, public UpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks NOTIFY automaticallyChecksChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(UpdaterController* controller READ controllerObject NOTIFY controllerChanged)

public:
    static constexpr const char* errorDomain = "Glowmill.Updates";
    static constexpr int busyErrorCode = 1;
    static constexpr double installPollInterval = 1.0;
    static inline const QString unavailableText = QStringLiteral("Updates are unavailable in this development build.");
    static inline const QString postponedText =
        QStringLiteral("Your update is ready. Finish the session and restore your lights to install it.");
    static inline const QString busyText =
        QStringLiteral("Finish your session and restore your lights before checking for updates.");

    // `makeController` is the update framework; `information` the information dictionary it is
    // configured from. Creates nothing else.
    AppUpdates(Clock& clock, UpdaterFactory makeController, QVariantMap information, QObject* parent = nullptr);
    ~AppUpdates() override;

    // Keeps the controller (weakly) and, with a valid configuration, creates and starts the updater
    // once; without one, says so in `message` each time. A null controller is ignored.
    void attach(AppModel* model);

    static bool validConfiguration(const QVariantMap& information);

    std::optional<UpdateError> mayPerformUpdateCheck(Updater& updater, UpdateCheck check) override;
    bool shouldPostponeRelaunchForUpdate(Updater& updater, const UpdateItem& item,
                                         std::function<void()> install) override;

    bool canCheck() const { return m_canCheck; }
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }
    // Absent until a valid configuration was found.
    UpdaterController* controller() const { return m_controller.get(); }
    AppModel* model() const { return m_model; }
    // A postponed install is waiting for the controller to be free.
    bool installWaiting() const { return m_deferredInstall.has_value(); }

    static UpdateError busyError();

signals:
    void canCheckChanged();
    void automaticallyChecksChanged();
    void messageChanged();
    void controllerChanged();

private:
    UpdaterController* controllerObject() const { return m_controller.get(); }
    void setCanCheck(bool canCheck);
    void setAutomaticallyChecks(bool automaticallyChecks);
    void setMessage(std::optional<QString> message);
    QCoro::Task<> installWhenFree(std::function<void()> install, CancelToken cancel);

    Clock& m_clock;
    UpdaterFactory m_makeController;
    QVariantMap m_information;
    bool m_canCheck = false;
    bool m_automaticallyChecks = false;
    std::optional<QString> m_message;
    std::unique_ptr<UpdaterController> m_controller;
    QPointer<AppModel> m_model;
    // Cancels the task that waits to run a postponed install; absent when none waits.
    std::optional<CancelToken> m_deferredInstall;
};
