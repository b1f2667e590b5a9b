#pragma once

#include "Updates/FeedUpdater.h"
#include "Updates/UpdateConfiguration.h"
#include "support/AwaitTask.h"
#include "support/FakeHueBridge.h"
#include "support/ManualClock.h"
#include "support/MemoryPreferences.h"
#include "support/TestCertificates.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const; // the 32 raw bytes
    QByteArray sign(const QByteArray& message) const;

private:
    struct evp_pkey_st* m_key = nullptr;
};

// Answers like the application would, and records what it was asked.
class RecordingDelegate final : public UpdaterDelegate {
public:
    std::optional<UpdateError> mayPerformUpdateCheck(Updater&, UpdateCheck check) override
    {
        checksAsked.push_back(check);
        return refusal;
    }
    bool shouldPostponeRelaunchForUpdate(Updater&, const UpdateItem& item, std::function<void()> install) override
    {
        postponed.push_back(item);
        installs.push_back(std::move(install));
        return postpone;
    }

    std::optional<UpdateError> refusal;
    bool postpone = false;
    std::vector<UpdateCheck> checksAsked;
    std::vector<UpdateItem> postponed;
    std::vector<std::function<void()>> installs;
};

// Stands in for the shell's quit gate: keeps the install it is handed until the test runs it.
class RecordingRelauncher final : public UpdateRelauncher {
public:
    void quitForUpdate(Install install) override { pending.push_back(std::move(install)); }
    bool launchDetached(const QString& program, const QStringList&) override
    {
        launched.append(program);
        return true;
    }

    // Runs the last install handed over, as the quit gate does once the controller has finished.
    std::optional<bool> finishQuit(bool lampsRestored)
    {
        if (pending.empty()) {
            ADD_FAILURE() << "no update is waiting for the quit";
            return std::nullopt;
        }
        return awaitTask(pending.back()(lampsRestored));
    }

    std::vector<Install> pending;
    QStringList launched;
};

// A feed on loopback HTTPS under the test root, signed with a key of the test's own, and an install
// of the program in a home folder of the test's own.
class FeedUpdaterTest : public ::testing::Test {
public:
    static constexpr qint64 runningBuild = 40;

    void SetUp() override;

    // A gzipped tarball laid out as the archive build lays it out, whose program prints `word`.
    QByteArray tarball(const QByteArray& word);
    // The gzipped tarball of `content`'s entries, at its top level.
    static QByteArray archiveOf(const QString& content);
    // The list an install from the archive carries at its top level.
    static void writeMarker(const QString& install, const QStringList& entries);
    // Every entry below `root`, without following links, as kind, owner, mode and contents or link
    // target, except what lies at or below `except`.
    static std::map<std::string, std::string> treeDigest(const QString& root, const QStringList& except = {});
    QJsonObject manifestFor(const QByteArray& download, qint64 build = runningBuild + 5);
    // Serves `manifest` (signed with `signer`, or the feed's own key), its signature and the download.
    void serve(const QByteArray& manifest, const QByteArray& download, const SigningKey* signer = nullptr);
    void serve(const QJsonObject& manifest, const QByteArray& download)
    {
        serve(QJsonDocument(manifest).toJson(QJsonDocument::Compact), download);
    }
    QString address(const QByteArray& path) const;

    std::unique_ptr<FeedUpdater> updater(UpdateInstallLocation location);
    std::unique_ptr<FeedUpdater> updater() { return updater(installedAtHome()); }
    UpdateInstallLocation installedAtHome() const;
    // The same program outside the home folder, as a package manager installs it.
    UpdateInstallLocation installedBySystem() const;
    static QByteArray contents(const QString& path);
    // Runs one check the user asked for, to its end.
    void checkNow(FeedUpdater& feed);
    // The user's "Install and Relaunch" on what the check found, run until it is handed over.
    void installNow(FeedUpdater& feed);

    ManualClock clock;
    MemoryPreferences preferences;
    RecordingDelegate delegate;
    RecordingRelauncher relauncher;
    SigningKey key;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<FakeHueBridge> server; // any HTTPS peer; here the feed's host
    QTemporaryDir folder;
    QString home;
    QString prefix;
    QString systemPrefix;
};
