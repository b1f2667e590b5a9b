/*
 * Hands out controllers through a factory and keeps a bare pointer to the last one, through which
 * check() and downloaded() put the framework's questions to its delegate. That controller must
 * still be alive when either is called.
 */
#include "support/ScriptedUpdateFramework.h"

#include <gtest/gtest.h>

void ScriptedUpdateFramework::Controller::checkForUpdates()
{
    m_framework.log.append(QStringLiteral("checkForUpdates"));
    m_framework.answers.push_back(m_delegate.mayPerformUpdateCheck(m_updater, UpdateCheck::userInitiated));
}

UpdaterFactory ScriptedUpdateFramework::factory()
{
    // Captures this, so the framework must outlive the factory and its controllers. The flag is
    // logged but starts nothing.
    return [this](bool startingUpdater, UpdaterDelegate& delegate) -> std::unique_ptr<UpdaterController> {
        log.append(QStringLiteral("create(startingUpdater: %1)")
                       .arg(startingUpdater ? QStringLiteral("true") : QStringLiteral("false")));
        ++made;
        auto controllerMade = std::make_unique<Controller>(*this, delegate);
        controller = controllerMade.get();
        return controllerMade;
    };
}

std::optional<UpdateError> ScriptedUpdateFramework::check(UpdateCheck kind)
{
    if (!controller) {
        ADD_FAILURE() << "no controller was made";
        return std::nullopt;
    }
    return controller->delegate().mayPerformUpdateCheck(controller->scripted(), kind);
}

bool ScriptedUpdateFramework::downloaded(const UpdateItem& item)
{
    if (!controller) {
        ADD_FAILURE() << "no controller was made";
        return false;
    }
    // Copied so that the block does not depend on item's lifetime; running it for build 12 appends
    // 12 to installed.
    const qint64 build = item.build;
    return controller->delegate().shouldPostponeRelaunchForUpdate(controller->scripted(), item,
                                                                  [this, build] { installed.push_back(build); });
}
