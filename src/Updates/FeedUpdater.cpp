/*
 * Carries an update from the feed to a swapped install folder in a chain of coroutines. check()
 * fills m_found and m_item, downloadUpdate() goes on only from the found state, and
 * installWhenQuitting() wraps the file in a block that ends in install(). Network traffic goes
 * through fetch(), which hands the body piece by piece to its caller. m_busy keeps a check and a
 * download from overlapping. Because the updater may be destroyed during a wait, check(),
 * downloadUpdate() and fetch() test a QPointer before they touch a member again.
 */
#include "Updates/FeedUpdater.h"

#include "Updates/InstallMarker.h"

#include "Connections/GuardedReply.h"

#include "Platform/Clock.h"
#include "Platform/Preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <qcoro/qcoroprocess.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const QString checkingText = QStringLiteral("Checking for updates\u2026");
const QString upToDateText = QStringLiteral("Glowmill is up to date.");
const QString packageManagerText = QStringLiteral("Install this update with your package manager.");
const QString notOwnArchiveText =
    QStringLiteral("This copy of Glowmill wasn't installed from its own archive, so it "
                   "can't replace itself. Install this update with your package manager.");
const QString brokenArchiveText = QStringLiteral("The update isn't a complete Glowmill install.");
const QString mismatchText = QStringLiteral("The downloaded update didn't match its signed description.");
// download() compares an error's description with this text to recognise a body past the limit, so
// fetch() must report that case with exactly this constant.
const QString tooLargeText = QStringLiteral("The update server sent more than it should.");
const QString timedOutText = QStringLiteral("The update server stopped answering.");
const QString unavailableText = QStringLiteral("Updates are unavailable in this development build.");

// Callers ask only after the replacement turned out not to be allowed; every value but
// notOwnArchive, allowed included, gives the package manager text.
QString refusedText(UpdateInstallLocation::Replacement replacement)
{
    return replacement == UpdateInstallLocation::Replacement::notOwnArchive ? notOwnArchiveText : packageManagerText;
}

QString availableText(const FeedManifest& manifest)
{
    return QStringLiteral("Glowmill %1 (%2) is available.").arg(manifest.version).arg(manifest.build);
}

QString downloadingText(const FeedManifest& manifest)
{
    return QStringLiteral("Downloading Glowmill %1 (%2)\u2026").arg(manifest.version).arg(manifest.build);
}

QString readyText(const FeedManifest& manifest)
{
    return QStringLiteral("Glowmill %1 (%2) is ready to install.").arg(manifest.version).arg(manifest.build);
}

// Swaps two paths in one step, or, where the file system cannot, moves the old one aside and the new
// one in, moving the old one back when the second step fails. Returns where the old install lies now.
std::optional<QString> swapIn(const QString& staging, const QString& prefix)
{
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(prefix);
    // After an exchange the staging path names the old install, and there is no moment at which
    // the prefix is missing.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return staging;
    // EINVAL and ENOSYS mean the file system or kernel lacks the exchange, so two plain renames
    // are tried. Other errors go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return std::nullopt;
    // For a staging folder /opt/.glowmill-staging-Ab12Cd the old install goes to
    // /opt/.glowmill-staging-Ab12Cd.old. It has to move first, since rename() cannot replace a
    // folder that has something in it.
    const QString asidePath = staging + QStringLiteral(".old");
    const QByteArray aside = QFile::encodeName(asidePath);
    if (::rename(to.constData(), aside.constData()) != 0)
        return std::nullopt;
    if (::rename(from.constData(), to.constData()) != 0) {
        // install() reads errno for its message, and moving the old folder back would overwrite
        // the reason the second step failed.
        const int failure = errno;
        (void)::rename(aside.constData(), to.constData());
        errno = failure;
        return std::nullopt;
    }
    return asidePath;
}

// The folder's identity, not following a link.
std::optional<std::pair<dev_t, ino_t>> folderIdentity(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    // Device and inode stay the same when a folder is renamed within its file system, so install()
    // can recognise the old install at its new path.
    return std::pair{status.st_dev, status.st_ino};
}

} // namespace

// Automatic checks stay off until a stored preference turns them on. Without a readable
// configuration the object still works as an updater, but canCheckForUpdates() stays false and
// schedule() starts no timer.
FeedUpdater::FeedUpdater(Setup setup, UpdaterDelegate& delegate, QObject* parent)
    : Updater(parent), m_clock(setup.clock), m_preferences(setup.preferences), m_relauncher(setup.relauncher),
      m_delegate(delegate), m_configuration(UpdateConfiguration::read(setup.information)),
      m_currentBuild(setup.currentBuild), m_location(std::move(setup.location)),
      m_roots(setup.roots ? *setup.roots : QSslConfiguration::systemCaCertificates()),
      m_automaticChecks(m_preferences.boolean(QLatin1String(automaticChecksKey)).value_or(false)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setProxy(QNetworkProxy::NoProxy);
    // A redirect answer then arrives as it is, and fetch() refuses it like any status but 200: a
    // 302 ends as "answered with HTTP 302".
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (!m_configuration)
        m_status = unavailableText;
}

// The timer goes first so that no new check starts during the teardown, and the manager goes last
// because the replies it made are its children.
FeedUpdater::~FeedUpdater()
{
    m_schedule.reset();
    // abort() can finish a reply at once, and fetch() then takes that reply out of m_inFlight.
    // Walking a separate list keeps that removal from changing the list under the loop.
    const QList<QNetworkReply*> inFlight = std::exchange(m_inFlight, {});
    for (QNetworkReply* reply : inFlight)
        reply->abort();
    m_network.reset();
}

bool FeedUpdater::canCheckForUpdates() const
{
    return m_started && m_configuration && !m_busy;
}

// The member is set before schedule(), which reads it to decide between starting a timer and only
// dropping the old one.
void FeedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_automaticChecks == on)
        return;
    m_automaticChecks = on;
    m_preferences.setBoolean(QLatin1String(automaticChecksKey), on);
    schedule();
    emit automaticallyChecksForUpdatesChanged(on);
}

// Before this call canCheckForUpdates() is false whatever else holds, so a true answer here is a
// real change and is announced. A second call does nothing and leaves the running timer alone.
void FeedUpdater::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    schedule();
    if (canCheckForUpdates())
        emit canCheckForUpdatesChanged(true);
}

// Starts over each time it is called: turning automatic checks off and on again waits the full
// first minute once more. Started at 0 s, the checks fall due at 60 s, then at 86460 s and 172860
// s. One that falls due while the updater is busy is dropped by checkForUpdates() and not made up
// for.
void FeedUpdater::schedule()
{
    m_schedule.reset();
    if (!m_started || !m_automaticChecks || !m_configuration)
        return;
    m_schedule = m_clock.startTimer(firstScheduledCheck, false, [this] {
        m_schedule = m_clock.startTimer(scheduledInterval, true, [this] { checkForUpdates(UpdateCheck::scheduled); });
        checkForUpdates(UpdateCheck::scheduled);
    });
}

// Compares the answer before and after instead of m_busy itself, so nothing is emitted when the
// updater couldn't check anyway.
void FeedUpdater::setBusy(bool busy)
{
    const bool could = canCheckForUpdates();
    m_busy = busy;
    if (could != canCheckForUpdates())
        emit canCheckForUpdatesChanged(canCheckForUpdates());
}

// The kept path defaults to empty, so the next status without one clears it: after a saved
// download, a check the user asks for empties keptDownload while the file stays on disk.
void FeedUpdater::setStatus(QString status, QString keptDownload)
{
    if (m_status == status && m_keptDownload == keptDownload)
        return;
    m_status = std::move(status);
    m_keptDownload = std::move(keptDownload);
    emit statusChanged();
}

// The task is dropped, not cancelled: the coroutine runs up to its first wait and then continues
// on its own.
void FeedUpdater::checkForUpdates(UpdateCheck kind)
{
    if (canCheckForUpdates())
        (void)check(kind);
}

// stateChanged also announces version and build, so callers set or clear m_item before they call
// this.
void FeedUpdater::setState(UpdateState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void FeedUpdater::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

// A scheduled check that fails or finds nothing new leaves the state, the status and an earlier
// find as they were. The checking state keeps m_item, because check() still compares it with the
// feed's build afterwards.
void FeedUpdater::report(bool asked, UpdateState state, QString status)
{
    if (!asked)
        return;
    if (state != UpdateState::checking) {
        m_found.reset();
        m_item.reset();
    }
    setStatus(std::move(status));
    setState(state);
}

// Busy is dropped last, so whoever hears that checks are possible again already sees the failed
// state. m_found may remain, but downloadUpdate() refuses any state except found, so another try
// needs a new check.
void FeedUpdater::fail(QString status)
{
    setStatus(std::move(status));
    setState(UpdateState::failed);
    setBusy(false);
}

QCoro::Task<> FeedUpdater::check(UpdateCheck kind)
{
    if (!canCheckForUpdates())
        co_return;
    const bool asked = kind == UpdateCheck::userInitiated;
    if (const std::optional<UpdateError> refusal = m_delegate.mayPerformUpdateCheck(*this, kind)) {
        report(asked, UpdateState::failed, refusal->description);
        co_return;
    }
    const QPointer<FeedUpdater> alive = this;
    // Taken before report() moves a user's check to the checking state; otherwise a waiting update
    // could no longer be recognised below.
    const UpdateState before = m_state;
    setBusy(true);
    report(asked, UpdateState::checking, checkingText);

    const Result<FeedManifest> fetched = co_await fetchManifest();
    if (!alive)
        co_return;
    // Cleared before the result is looked at, since downloadUpdate() at the end refuses to run
    // while busy.
    setBusy(false);
    if (!fetched) {
        report(asked, UpdateState::failed, fetched.error().description());
        co_return;
    }
    const FeedManifest& manifest = fetched.value();
    // Only the build number decides, never the version text: with build 45 running, a feed
    // offering 44 or 45 is up to date and 46 is offered.
    if (manifest.build <= m_currentBuild) {
        report(asked, UpdateState::upToDate, upToDateText);
        co_return;
    }
    // The same build, downloaded already and waiting for its install, is not offered again.
    if (before == UpdateState::waiting && m_item && manifest.build <= m_item->build) {
        // Puts back the state that a user's check had changed; a scheduled check never left it. If
        // later() cleared m_item during a scheduled check, the condition fails and the update is
        // offered afresh.
        setState(UpdateState::waiting);
        co_return;
    }
    m_found = manifest;
    m_item = UpdateItem{manifest.version, manifest.build};
    setStatus(availableText(manifest));
    setState(UpdateState::found);
    if (m_automaticDownloads)
        co_await downloadUpdate();
}

void FeedUpdater::installUpdate()
{
    (void)downloadUpdate();
}

// A waiting install is not withdrawn by this: its block keeps its generation and can still run.
void FeedUpdater::later()
{
    if (m_state == UpdateState::checking || m_state == UpdateState::downloading || m_state == UpdateState::installing)
        return;
    m_found.reset();
    m_item.reset();
    setState(UpdateState::idle);
}

QCoro::Task<> FeedUpdater::downloadUpdate()
{
    if (m_state != UpdateState::found || !m_found || m_busy)
        co_return;
    // A copy in the coroutine's own frame, because download() holds a reference to it across its
    // waits and m_found goes away with the updater.
    const FeedManifest manifest = *m_found;
    const QPointer<FeedUpdater> alive = this;
    setBusy(true);
    setProgress(0);
    setStatus(downloadingText(manifest));
    setState(UpdateState::downloading);

    // Beside the install, so the unpacked update can be renamed into place on the same file system;
    // for a package manager's install, where the user keeps it.
    const UpdateInstallLocation::Replacement replacement = m_location.replacement();
    const bool replaceable = replacement == UpdateInstallLocation::Replacement::allowed;
    // The link is resolved before the parent is taken, so a prefix reached through a link gives
    // the folder that really holds the install: /home/u/apps/glowmill gives /home/u/apps.
    const QString folder =
        replaceable ? QFileInfo(QFileInfo(m_location.prefix).canonicalFilePath()).path() : m_location.downloads;
    // Removes itself from disk when its last owner lets go, which cleans up after the failures
    // below. It is shared because the install block must keep it alive after this coroutine ends.
    auto file = std::make_shared<QTemporaryFile>(folder + QStringLiteral("/.glowmill-update-XXXXXX"));
    if (!QDir().mkpath(folder) || !file->open()) {
        fail(QStringLiteral("The update couldn't be saved: %1").arg(file->errorString()));
        co_return;
    }
    const Result<void> downloaded = co_await download(manifest, *file);
    if (!alive)
        co_return;
    if (!downloaded) {
        fail(downloaded.error().description());
        co_return;
    }

    const UpdateItem item{manifest.version, manifest.build};
    if (!replaceable) {
        const QString kept = QDir(folder).filePath(QStringLiteral("glowmill-update-%1.tar.gz").arg(manifest.build));
        // The name depends on the build alone (build 45 gives glowmill-update-45.tar.gz), so a
        // repeated download meets its predecessor, and rename() fails when the target exists.
        QFile::remove(kept);
        if (!file->rename(kept)) {
            fail(QStringLiteral("The update couldn't be saved: %1").arg(file->errorString()));
            co_return;
        }
        // Automatic removal follows the file to its new name and would delete the download the
        // user is meant to keep.
        file->setAutoRemove(false);
        setStatus(refusedText(replacement), kept);
        setState(UpdateState::saved);
        setBusy(false);
        co_return;
    }
    file->close();
    setStatus(readyText(manifest));
    // Lets checks run while the install waits. A newer update can then be downloaded, and its
    // generation retires this one.
    setBusy(false);
    installWhenQuitting(std::move(file), item);
}

// Builds the block that performs the install and either leaves it with the delegate or runs it at
// once. With m_generation at 1, a second download makes it 2, and the first block does nothing if
// it is called later.
void FeedUpdater::installWhenQuitting(std::shared_ptr<QTemporaryFile> file, UpdateItem item)
{
    const quint64 generation = ++m_generation;
    const QPointer<FeedUpdater> self = this;
    auto install = [self, generation, file, item] {
        if (!self || self->m_generation != generation)
            return;
        // later() or a check may have cleared or replaced m_item while the block waited.
        self->m_item = item;
        self->setState(UpdateState::installing);
        self->m_relauncher.quitForUpdate([self, file](bool lampsRestored) -> QCoro::Task<bool> {
            // The lamps come first: with a recovery record on disk the next launch must put them
            // back, so the old program stays and the download goes.
            if (!lampsRestored || !self)
                co_return false;
            const Result<void> installed = co_await self->install(file->fileName());
            if (!self)
                co_return false;
            if (!installed) {
                self->setStatus(installed.error().description());
                self->setState(UpdateState::failed);
                co_return false;
            }
            co_return self->m_relauncher.launchDetached(self->m_location.program, {});
        });
    };
    // The state is still downloading here, for only the status has changed so far. The delegate
    // gets the block itself and may call it before it returns.
    if (m_delegate.shouldPostponeRelaunchForUpdate(*this, item, install)) {
        // Unless the delegate went on at once.
        if (m_state == UpdateState::downloading)
            setState(UpdateState::waiting);
        return;
    }
    install();
}

QCoro::Task<Result<FeedManifest>> FeedUpdater::fetchManifest()
{
    if (!m_configuration)
        co_return AppError::message(unavailableText);
    const QPointer<FeedUpdater> alive = this;
    const QUrl manifestURL = m_configuration->feed;
    QUrl signatureURL = manifestURL;
    // Only the path grows: /feed.json becomes /feed.json.sig, and a query stays as it is.
    signatureURL.setPath(manifestURL.path() + QStringLiteral(".sig"));

    QByteArray manifest;
    const Result<void> gotManifest = co_await fetch(manifestURL, FeedManifest::maximumManifestSize, manifestTimeout,
                                                    [&manifest](const QByteArray& chunk) {
                                                        manifest += chunk;
                                                        return true;
                                                    });
    if (!gotManifest)
        co_return gotManifest.error();
    if (!alive)
        co_return AppError::message(QStringLiteral("The update check was cancelled."));
    QByteArray signature;
    // The limit caps the signature at 64 bytes; a shorter one passes fetch() and is left to
    // verified().
    const Result<void> gotSignature = co_await fetch(signatureURL, FeedManifest::signatureSize, manifestTimeout,
                                                     [&signature](const QByteArray& chunk) {
                                                         signature += chunk;
                                                         return true;
                                                     });
    if (!gotSignature)
        co_return gotSignature.error();
    if (!alive)
        co_return AppError::message(QStringLiteral("The update check was cancelled."));
    co_return FeedManifest::verified(manifest, signature, m_configuration->publicKey);
}

// Writes and hashes each piece as it arrives, so the archive is never held in memory whole. Size
// and hash are judged only after the last piece.
QCoro::Task<Result<void>> FeedUpdater::download(const FeedManifest& manifest, QTemporaryFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool written = true;
    const Result<void> fetched = co_await fetch(manifest.download, manifest.size, 0, [&](const QByteArray& chunk) {
        received += chunk.size();
        hash.addData(chunk);
        written = file.write(chunk) == chunk.size();
        setProgress(std::min(1.0, double(received) / double(manifest.size)));
        return written;
    });
    // Comes before the fetch error, because a failed write also stops the fetch, and only the file
    // knows the reason, such as a full disk.
    if (!written)
        co_return AppError::message(QStringLiteral("The update couldn't be saved: %1").arg(file.errorString()));
    if (!fetched) {
        // Past its signed size is a mismatch, whatever the server claims.
        if (fetched.error().description() == tooLargeText)
            co_return AppError::message(mismatchText);
        co_return fetched.error();
    }
    // Buffered bytes may fail to reach the disk only now, and tar later reads the file by its
    // name.
    if (!file.flush())
        co_return AppError::message(QStringLiteral("The update couldn't be saved: %1").arg(file.errorString()));
    // The fetch stops a body that is too long, so the size test catches one that ended early, such
    // as 90 bytes of a signed 100. Both hashes are raw bytes, not hex.
    if (received != manifest.size || hash.result() != manifest.sha256)
        co_return AppError::message(mismatchText);
    co_return Result<void>{};
}

// Succeeds only for a complete 200 answer of at most `limit` bytes, exactly `limit` included. The
// parameters are taken by value so that they live in the coroutine's frame for as long as the
// request runs. `consume` returns false to end the transfer.
QCoro::Task<Result<void>> FeedUpdater::fetch(QUrl url, qint64 limit, double totalLimit, Consume consume)
{
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replacing the CA list also stops Qt from loading the system's roots on its own.
    tls.setCaCertificates(m_roots);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    request.setSslConfiguration(tls);
    // Nothing about this computer: a fixed agent, no cookies, no cache, no stored credentials.
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Glowmill"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    QNetworkReply* const raw = m_network->get(request);
    // Lets the destructor abort the request if the updater goes first.
    m_inFlight.append(raw);
    const QPointer<FeedUpdater> alive = this;

    GuardedReply guard(raw, m_clock, {.idleSeconds = idleTimeout, .totalSeconds = totalLimit, .maximumSize = limit});
    qint64 received = 0;
    bool consumed = true;
    // Only a whole 200 is an update; the body is taken as it comes.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, guard.context(), [&guard, raw] {
        if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            guard.stop(GuardedReply::Stop::refused);
    });
    QObject::connect(raw, &QNetworkReply::readyRead, guard.context(), [&, raw] {
        // Data may still arrive after a stop; it must not reach the consumer.
        if (guard.stopped() != GuardedReply::Stop::none)
            return;
        const QByteArray chunk = raw->readAll();
        received += chunk.size();
        // Tested before the piece is passed on, so the consumer never gets more than the limit.
        // With a limit of 64, pieces of 40 and 30 make 70, and the second is dropped whole.
        if (received > limit) {
            guard.stop(GuardedReply::Stop::tooLarge);
            return;
        }
        if (!consume(chunk)) {
            // Both this and a wrong HTTP status stop the guard as refused; the flag tells them
            // apart when the message is chosen.
            consumed = false;
            guard.stop(GuardedReply::Stop::refused);
            return;
        }
        guard.restartIdle();
    });

    co_await guard.finished();

    if (!alive || !guard.reply())
        co_return AppError::message(QStringLiteral("The update check was cancelled."));
    m_inFlight.removeOne(raw);
    // Holds the reply until this coroutine returns, since its status, error and last bytes are
    // still read through raw.
    const GuardedReply::Owned owned = guard.take();

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The guard's own reason comes before the reply's error, so a timeout or an excess is reported
    // as such and not as a general network failure.
    switch (guard.stopped()) {
    case GuardedReply::Stop::timedOut:
        co_return AppError::message(timedOutText);
    case GuardedReply::Stop::tooLarge:
        co_return AppError::message(tooLargeText);
    case GuardedReply::Stop::refused:
        if (!consumed)
            co_return AppError::message(QStringLiteral("The update couldn't be saved."));
        co_return AppError::message(QStringLiteral("The update server answered with HTTP %1.").arg(status));
    case GuardedReply::Stop::cancelled:
    case GuardedReply::Stop::none:
        break;
    }
    if (raw->error() != QNetworkReply::NoError)
        co_return AppError::platform(QStringLiteral("The update couldn't be fetched: ") + raw->errorString(),
                                     raw->error());
    if (status != 200)
        co_return AppError::message(QStringLiteral("The update server answered with HTTP %1.").arg(status));
    // What arrived with the end of the reply.
    const QByteArray rest = raw->readAll();
    // The tail counts toward the same limit as the pieces before it.
    received += rest.size();
    if (received > limit)
        co_return AppError::message(tooLargeText);
    if (!rest.isEmpty() && !consume(rest))
        co_return AppError::message(QStringLiteral("The update couldn't be saved."));
    co_return Result<void>{};
}

// Everything up to swapIn() happens in the staging folder, so a refusal until then leaves the
// install untouched and the staging folder removes itself. Callers may come here long after the
// download, which is why the right to replace is asked again.
QCoro::Task<Result<void>> FeedUpdater::install(QString archive)
{
    const QString prefix = QFileInfo(m_location.prefix).canonicalFilePath();
    const QString program = m_location.programInPrefix();
    if (const auto replacement = m_location.replacement(); replacement != UpdateInstallLocation::Replacement::allowed)
        co_return AppError::message(refusedText(replacement));
    const QString parent = QFileInfo(prefix).path();
    // A rename works only within one file system, so the folder is made next to the prefix, not in
    // the system's temporary folder.
    QTemporaryDir staging(parent + QStringLiteral("/.glowmill-staging-XXXXXX"));
    if (!staging.isValid())
        co_return AppError::message(QStringLiteral("The update couldn't be unpacked: %1").arg(staging.errorString()));

    QProcess tar;
    // tar's complaints go to its error channel; merged, they can be read for the message below.
    tar.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments{QStringLiteral("-x"),
                                QStringLiteral("-z"),
                                QStringLiteral("-f"),
                                archive,
                                QStringLiteral("-C"),
                                staging.path(),
                                QStringLiteral("--no-same-owner")};
    co_await qCoro(tar).start(QStringLiteral("tar"), arguments);
    co_await qCoro(tar).waitForFinished(std::chrono::minutes(5));
    // Still running after five minutes. Killing it and waiting for its end gives a crash exit
    // status, which the next test turns into a failure.
    if (tar.state() != QProcess::NotRunning) {
        tar.kill();
        tar.waitForFinished();
    }
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        co_return AppError::message(
            QStringLiteral("The update couldn't be unpacked: %1").arg(QString::fromLocal8Bit(tar.readAll()).trimmed()));

    // Looks for the program at the same place under the staging folder as under the prefix, so an
    // archive with an extra top folder is refused.
    const QFileInfo newProgram(QDir(staging.path()).filePath(program));
    if (!newProgram.isFile() || !newProgram.isExecutable())
        co_return AppError::message(QStringLiteral("The update doesn't hold the program."));
    // What the archive build wrote: the next update must be able to tell the new install for its own.
    const std::optional<InstallMarker> marker = InstallMarker::read(staging.path());
    if (!marker || !marker->listsExactly(staging.path()))
        co_return AppError::message(brokenArchiveText);
    // The install may have changed while the archive was unpacking; what is swapped out is deleted.
    const auto replacement = m_location.replacement();
    // Taken just before the swap and compared after it. A folder put at the prefix in between has
    // another identity, and is then moved aside but not deleted.
    const auto installed = folderIdentity(prefix);
    if (replacement != UpdateInstallLocation::Replacement::allowed || !installed)
        co_return AppError::message(refusedText(replacement));
    // The staging folder is private to this user; the install keeps the permissions it had.
    QFile::setPermissions(staging.path(), QFileInfo(prefix).permissions());
    const std::optional<QString> old = swapIn(staging.path(), prefix);
    if (!old) {
        // Saved first, because building the message could change errno.
        const int failure = errno;
        co_return AppError::message(
            QStringLiteral("The update couldn't be installed: %1").arg(QString::fromLocal8Bit(std::strerror(failure))));
    }
    // Only the folder that was checked as the install is deleted, and only as a folder: the removal
    // unlinks the links inside it without following them.
    staging.setAutoRemove(false);
    if (folderIdentity(*old) == installed)
        QDir(*old).removeRecursively();
    QFile::remove(archive);
    co_return Result<void>{};
}
