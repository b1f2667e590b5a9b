/*
 * Funnels quit requests into one termination signal, sent at once without a model and otherwise
 * after its preparation.
 */
#include "Views/AppDelegate.h"

#include "App/AppModel.h"

void AppDelegate::requestQuit()
{
    if (m_finishingQuit)
        return;
    if (!m_model) {
        allowTermination();
        return;
    }
    m_finishingQuit = true;
    finishQuit(m_model);
}

QCoro::Task<> AppDelegate::finishQuit(QPointer<AppModel> model)
{
    const QPointer<AppDelegate> self(this);
    // The controller bounds the wait itself and always returns.
    co_await model->prepareToQuit();
    // The delegate may be destroyed during the wait, so the resumed coroutine checks before
    // touching it.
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
