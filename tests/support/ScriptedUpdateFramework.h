#pragma once

#include "Updates/UpdaterController.h"
#include "Updates/UpdaterDelegate.h"
#include "support/ScriptedUpdater.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An update framework on the test's script, in place of FeedUpdater: it makes controllers over
// ScriptedUpdaters, logs every call, and lets the test ask the delegate what the real framework asks.
//
//   ScriptedUpdateFramework framework;
//   AppUpdates updates(clock, framework.factory(), information);
//   updates.attach(&model);
//   framework.check();                       // the delegate's answer to a user-initiated check
//   framework.downloaded({"1.1", 12});       // an update ready: may it relaunch now?
class ScriptedUpdateFramework {
public:
    class Controller final : public UpdaterController {
    public:
        Controller(ScriptedUpdateFramework& framework, UpdaterDelegate& delegate)
            : m_framework(framework), m_delegate(delegate), m_updater(framework.log)
        {}
        Updater& updater() override { return m_updater; }
        ScriptedUpdater& scripted() { return m_updater; }
        UpdaterDelegate& delegate() { return m_delegate; }
        void checkForUpdates() override;

    private:
        ScriptedUpdateFramework& m_framework;
        UpdaterDelegate& m_delegate;
        ScriptedUpdater m_updater;
    };

    UpdaterFactory factory();

    // What the delegate answers to a check, as the framework asks it.
    std::optional<UpdateError> check(UpdateCheck kind = UpdateCheck::userInitiated);
    // An update downloaded: asks the delegate whether to hold the relaunch back; the install block
    // counts into `installed` under the item's build.
    bool downloaded(const UpdateItem& item);

    QStringList log;
    int made = 0;
    Controller* controller = nullptr;                // the last one made
    std::vector<std::optional<UpdateError>> answers; // every check answer, in order
    std::vector<qint64> installed;                   // builds whose install block was called
};
