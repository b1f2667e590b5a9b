/*
 * Both kinds of quit set one flag and run the same coroutine, which waits for the controller, then
 * for the install if there is one, and ends in allowTermination.
 */
#include "Views/Shell/AppDelegate.h"

#include "App/AppModel.h"

#include <QProcess>

void AppDelegate::requestQuit()
{
    if (m_finishingQuit)
        return;
    if (!m_model) {
        allowTermination();
        return;
    }
    m_finishingQuit = true;
    finishQuit(m_model, nullptr);
}

void AppDelegate::quitForUpdate(Install install)
{
    if (m_finishingQuit || m_terminated)
        return;
    m_finishingQuit = true;
    finishQuit(m_model, std::move(install));
}

bool AppDelegate::launchDetached(const QString& program, const QStringList& arguments)
{
    if (m_beforeLaunch)
        m_beforeLaunch();
    return QProcess::startDetached(program, arguments);
}

QCoro::Task<> AppDelegate::finishQuit(QPointer<AppModel> model, Install install)
{
    // The delegate may be destroyed while the coroutine is suspended, so after a wait it uses only
    // this weak pointer and the by-value parameters, which live in the coroutine's own frame.
    const QPointer<AppDelegate> self(this);
    // The controller bounds the wait itself and always returns.
    if (model)
        co_await model->prepareToQuit();
    if (install) {
        // Without the controller nobody can say the lamps came back.
        const bool lampsRestored = model && model->lampsRestored();
        co_await install(lampsRestored);
    }
    if (self)
        allowTermination();
}

void AppDelegate::allowTermination()
{
    if (m_terminated)
        return;
    m_terminated = true;
    emit terminate();
}
