#pragma once

#include "Updates/Updater.h"

#include <QStringList>

// An updater on the test's script: its two states are set by the test, and every call the wrapper
// makes is written, in order, to a log the test reads.
class ScriptedUpdater final : public Updater {
    Q_OBJECT
public:
    explicit ScriptedUpdater(QStringList& log) : m_log(log) {}

    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setSendsSystemProfile(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void startUpdater() override;

    // The updater's own changes, as the framework would make them.
    void changeCanCheck(bool canCheck);
    void changeAutomaticChecks(bool on);

    bool sendsSystemProfile = true; // the framework's defaults, which the wrapper must turn off
    bool automaticallyDownloads = true;
    bool started = false;

private:
    QStringList& m_log;
    bool m_canCheck = true;
    bool m_automaticChecks = true;
};
