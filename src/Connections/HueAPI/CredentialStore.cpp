#include "Connections/HueAPI/CredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QObject>

#include <coroutine>
#include <memory>

namespace {

// Awaits a keyring job: starts it once the coroutine is suspended and resumes from the event loop
// after the job reported, so the job can be deleted as soon as the coroutine is done with it.
class JobFinished {
public:
    explicit JobFinished(QKeychain::Job& job) : m_job(job) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            &m_job, &QKeychain::Job::finished, &m_job,
            [connection, handle] {
                QObject::disconnect(*connection);
                handle.resume();
            },
            Qt::QueuedConnection);
        m_job.start();
    }

    void await_resume() const noexcept {}

private:
    QKeychain::Job& m_job;
};

template <typename Job> std::unique_ptr<Job> makeJob()
{
    auto job = std::make_unique<Job>(QString::fromLatin1(CredentialStore::service));
    job->setAutoDelete(false);
    // A pairing key must never land in a plain settings file, whatever the keyring does.
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(CredentialStore::key));
    return job;
}

AppError keyringError(const char* text, QKeychain::Error code)
{
    return AppError::message(QStringLiteral("%1 (%2).").arg(QLatin1String(text)).arg(static_cast<int>(code)));
}

} // namespace

namespace CredentialStore {

QCoro::Task<Result<void>> save(HueCredentials credentials)
{
    auto job = makeJob<QKeychain::WritePasswordJob>();
    job->setBinaryData(credentials.toJson());
    co_await JobFinished(*job);
    if (job->error() != QKeychain::NoError)
        co_return keyringError("Couldn't save the Hue connection in keyring", job->error());
    co_return Result<void>::success();
}

QCoro::Task<Result<std::optional<HueCredentials>>> load()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>();
    co_await JobFinished(*job);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::EntryNotFound)
        co_return std::optional<HueCredentials>();
    const QByteArray data = job->binaryData();
    if (error != QKeychain::NoError || data.isEmpty())
        co_return keyringError("Couldn't read the saved Hue connection from keyring", error);
    auto credentials = HueCredentials::fromJson(data);
    if (!credentials)
        co_return credentials.error();
    co_return std::optional<HueCredentials>(std::move(credentials).value());
}

QCoro::Task<Result<void>> remove()
{
    auto job = makeJob<QKeychain::DeletePasswordJob>();
    co_await JobFinished(*job);
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        co_return keyringError("Couldn't remove the Hue keyring item", error);
    co_return Result<void>::success();
}

// The record is re-saved only for a new code-signing team; Linux builds have none.
QCoro::Task<void> adoptIfNeeded(HueCredentials credentials)
{
    Q_UNUSED(credentials);
    co_return;
}

} // namespace CredentialStore
