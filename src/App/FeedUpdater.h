#pragma once

#include "App/FeedManifest.h"
#include "App/UpdateConfiguration.h"
#include "App/UpdateInstallLocation.h"
#include "App/UpdateItem.h"
#include "App/UpdateRelauncher.h"
#include "App/Updater.h"
#include "App/UpdaterDelegate.h"
#include "Connections/Result.h"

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
// Requests go straight to the feed's host (no proxy), follow no redirect, carry no description of
// this computer, verify the peer and its host name against `roots`, and are bounded in size and, on
// the clock, in time. Main thread only.
class FeedUpdater final : public Updater {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString keptDownload READ keptDownload NOTIFY statusChanged)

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

    // Runs one check, and for a check the user asked for the download and install of what it finds.
    // Does nothing while the updater cannot check.
    void checkForUpdates(UpdateCheck check = UpdateCheck::userInitiated);
    // The same, awaitable: ends when the check, the download and the hand-over to the delegate are done.
    QCoro::Task<> check(UpdateCheck check);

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

private:
    using Consume = std::function<bool(const QByteArray&)>;

    QCoro::Task<Result<void>> fetch(QUrl url, qint64 limit, double totalLimit, Consume consume);
    void setBusy(bool busy);
    void setStatus(QString status, QString keptDownload = {});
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
    // Which downloaded update an install block belongs to; a newer download retires the older blocks.
    quint64 m_generation = 0;
    std::unique_ptr<ClockTimer> m_schedule;
    std::shared_ptr<int> m_alive;
    QList<QNetworkReply*> m_inFlight;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
