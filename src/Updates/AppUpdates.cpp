#include "Updates/AppUpdates.h"

#include "App/AppModel.h"
#include "Platform/Clock.h"
#include "Updates/UpdateConfiguration.h"

AppUpdates::AppUpdates(Clock& clock, UpdaterFactory makeController, QVariantMap information, QObject* parent)
    : QObject(parent), m_clock(clock), m_makeController(std::move(makeController)),
      m_information(std::move(information))
{}

AppUpdates::~AppUpdates()
{
    if (m_deferredInstall)
        m_deferredInstall->cancel();
    // The updater goes first: it must not ask a half-destroyed delegate anything.
    m_controller.reset();
}

bool AppUpdates::validConfiguration(const QVariantMap& information)
{
    return UpdateConfiguration::read(information).has_value();
}

UpdateError AppUpdates::busyError()
{
    return {QLatin1String(errorDomain), busyErrorCode, busyText};
}

void AppUpdates::attach(AppModel* model)
{
    if (m_controller || !model)
        return;
    m_model = model;
    if (!validConfiguration(m_information)) {
        setMessage(unavailableText);
        return;
    }
    m_controller = m_makeController(false, *this);
    Updater& updater = m_controller->updater();
    // The current value at once, then every new one.
    setCanCheck(updater.canCheckForUpdates());
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, [this](bool canCheck) { setCanCheck(canCheck); });
    setAutomaticallyChecks(updater.automaticallyChecksForUpdates());
    connect(&updater, &Updater::automaticallyChecksForUpdatesChanged, this,
            [this](bool automaticallyChecks) { setAutomaticallyChecks(automaticallyChecks); });
    updater.setSendsSystemProfile(false);
    updater.setAutomaticallyDownloadsUpdates(false);
    updater.startUpdater();
    emit controllerChanged();
}

std::optional<UpdateError> AppUpdates::mayPerformUpdateCheck(Updater&, UpdateCheck)
{
    // Without the controller nobody can say the lamps are safe, so nothing runs.
    if (!m_model || m_model->busyForUpdates())
        return busyError();
    return std::nullopt;
}

bool AppUpdates::shouldPostponeRelaunchForUpdate(Updater&, const UpdateItem&, std::function<void()> install)
{
    // Held back for good without the controller: the block is dropped and the update never installs.
    if (!m_model)
        return true;
    if (!m_model->busyForUpdates())
        return false;
    setMessage(postponedText);
    if (m_deferredInstall)
        m_deferredInstall->cancel();
    m_deferredInstall = CancelToken();
    (void)installWhenFree(std::move(install), *m_deferredInstall);
    return true;
}

QCoro::Task<> AppUpdates::installWhenFree(std::function<void()> install, CancelToken cancel)
{
    const QPointer<AppUpdates> self = this;
    Clock& clock = m_clock;
    while (self && self->m_model && self->m_model->busyForUpdates()) {
        // A fresh named token each pass: GCC 12 at -O2 can copy a by-value argument made inside a
        // co_await in a loop from a stale stack slot when its source outlives the loop.
        CancelToken pass = cancel;
        const bool slept = co_await clock.wait(installPollInterval, std::move(pass));
        if (!slept || cancel.isCancelled())
            co_return;
    }
    // Gone meanwhile, the wrapper or the controller: nothing installs.
    if (cancel.isCancelled() || !self || !self->m_model)
        co_return;
    self->m_deferredInstall.reset();
    self->setMessage(std::nullopt);
    install();
}

void AppUpdates::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckChanged();
}

void AppUpdates::setAutomaticallyChecks(bool automaticallyChecks)
{
    if (m_automaticallyChecks == automaticallyChecks)
        return;
    m_automaticallyChecks = automaticallyChecks;
    emit automaticallyChecksChanged();
}

void AppUpdates::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}
