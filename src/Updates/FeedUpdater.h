#pragma once

#include "Connections/Result.h"
#include "Updates/FeedManifest.h"
#include "Updates/UpdateConfiguration.h"
#include "Updates/UpdateInstallLocation.h"
#include "Updates/UpdateItem.h"
#include "Updates/UpdateRelauncher.h"
#include "Updates/UpdateState.h"
#include "Updates/Updater.h"
#include "Updates/UpdaterDelegate.h"

#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class Preferences;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// The program's updater: a signed feed over HTTPS. A check fetches the feed's manifest and its
// detached Ed25519 signature, trusts nothing of it before the signature holds under the configured
// key, and takes only a build newer than the running one. A download streams into a temporary file
// beside the install while it is hashed; its size and SHA-256 must match the signed manifest. An
// install from Glowmill's own archive that the user owns is replaced in one rename, after the
// application's orderly quit, by an unpacked update that is itself such an install; any other install
// is never touched and the download is kept for the user.
//
// What a check finds waits for the user's "Install and Relaunch" (installUpdate()) or "Later"
// (later()); nothing is downloaded before. `state` is what the updater's window shows.
//
// Requests go straight to the feed's host (no proxy), follow no redirect, carry no description of
// this computer, verify the peer and its host name against `roots`, and are bounded in size and, on
// the clock, in time. Main thread only.
class FeedUpdater final : public Updater {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString keptDownload READ keptDownload NOTIFY statusChanged)
    Q_PROPERTY(UpdateState state READ state NOTIFY stateChanged)
    // The update found, from its signed manifest; empty and 0 while none is.
    Q_PROPERTY(QString version READ version NOTIFY stateChanged)
    Q_PROPERTY(qint64 build READ build NOTIFY stateChanged)
    // How much of the download has arrived, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // Whether an update replaces this install, or is kept for the package manager.
    Q_PROPERTY(bool replacesInstall READ replacesInstall CONSTANT)

public:
    // The longest silence between two pieces of one request, and the longest manifest request.
    static constexpr double idleTimeout = 30;
    static constexpr double manifestTimeout = 60;
    // Scheduled checks: the first a minute after the start, then one a day.
    static constexpr double firstScheduledCheck = 60;
    static constexpr double scheduledInterval = 24 * 60 * 60;
    static constexpr const char* automaticChecksKey = "automaticallyChecksForUpdates";

    struct Setup {
        Clock& clock;
        Preferences& preferences;
        UpdateRelauncher& relauncher;
        QVariantMap information; // the information dictionary with the feed and its key
        qint64 currentBuild = 0;
        UpdateInstallLocation location;
        // The anchors for the feed's host; absent means the system's CA roots.
        std::optional<QList<QSslCertificate>> roots;
    };

    FeedUpdater(Setup setup, UpdaterDelegate& delegate, QObject* parent = nullptr);
    ~FeedUpdater() override;

    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setSendsSystemProfile(bool on) override { m_sendsSystemProfile = on; }
    void setAutomaticallyDownloadsUpdates(bool on) override { m_automaticDownloads = on; }
    void startUpdater() override;

    // Runs one check. Does nothing while the updater cannot check.
    void checkForUpdates(UpdateCheck check = UpdateCheck::userInitiated);
    // The same, awaitable: ends when the check is done (with automatic downloads, the download and the
    // hand-over to the delegate too).
    QCoro::Task<> check(UpdateCheck check);

    // "Install and Relaunch": downloads the update found, verifies it and hands it to the delegate,
    // which may hold the install back. Does nothing unless an update was found.
    Q_INVOKABLE void installUpdate();
    // The same, awaitable: ends once the update is handed over, kept, or has failed.
    QCoro::Task<> downloadUpdate();
    // "Later", and closing the window: forgets what was found or shown until the next check. A check
    // or download under way goes on.
    Q_INVOKABLE void later();

    UpdateState state() const { return m_state; }
    QString version() const { return m_item ? m_item->version : QString(); }
    qint64 build() const { return m_item ? m_item->build : 0; }
    double progress() const { return m_progress; }
    bool replacesInstall() const { return m_location.userReplaceable(); }

    // What the updater last did, for the user: a progress note, the outcome or the failure.
    const QString& status() const { return m_status; }
    // The download kept for an install the updater may not replace, empty when none.
    const QString& keptDownload() const { return m_keptDownload; }

    // The verified manifest of the feed, or why there is none.
    QCoro::Task<Result<FeedManifest>> fetchManifest();
    // Downloads the manifest's file into `file` while hashing it; fails unless size and hash match.
    QCoro::Task<Result<void>> download(const FeedManifest& manifest, QTemporaryFile& file);
    // Unpacks `archive` beside the install and swaps it in for the prefix in one rename; refuses an
    // install it may not replace and an archive that is not a whole install.
    QCoro::Task<Result<void>> install(QString archive);

signals:
    void statusChanged();
    void stateChanged();
    void progressChanged();

private:
    using Consume = std::function<bool(const QByteArray&)>;

    QCoro::Task<Result<void>> fetch(QUrl url, qint64 limit, double totalLimit, Consume consume);
    void setBusy(bool busy);
    void setStatus(QString status, QString keptDownload = {});
    void setState(UpdateState state);
    void setProgress(double progress);
    // For a check the user asked for, the outcome shows; a scheduled one stays quiet.
    void report(bool asked, UpdateState state, QString status);
    void fail(QString status);
    void schedule();
    void installWhenQuitting(std::shared_ptr<QTemporaryFile> file, UpdateItem item);

    Clock& m_clock;
    Preferences& m_preferences;
    UpdateRelauncher& m_relauncher;
    UpdaterDelegate& m_delegate;
    std::optional<UpdateConfiguration> m_configuration;
    qint64 m_currentBuild;
    UpdateInstallLocation m_location;
    QList<QSslCertificate> m_roots;

    bool m_started = false;
    bool m_busy = false;
    bool m_automaticChecks = false;
    bool m_sendsSystemProfile = false;
    bool m_automaticDownloads = false;
    QString m_status;
    QString m_keptDownload;
    UpdateState m_state = UpdateState::idle;
    // What the last check found, until the user says "Later" or the next check; and the update the
    // window speaks of, which stays while a downloaded one waits for its install.
    std::optional<FeedManifest> m_found;
    std::optional<UpdateItem> m_item;
    double m_progress = 0;
    // Which downloaded update an install block belongs to; a newer download retires the older blocks.
    quint64 m_generation = 0;
    std::unique_ptr<ClockTimer> m_schedule;
    QList<QNetworkReply*> m_inFlight;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
