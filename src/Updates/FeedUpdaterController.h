#pragma once

#include "Updates/FeedUpdater.h"
#include "Updates/UpdaterController.h"

// The standard controller over a FeedUpdater.
class FeedUpdaterController final : public UpdaterController {
    Q_OBJECT
public:
    FeedUpdaterController(FeedUpdater::Setup setup, bool startingUpdater, UpdaterDelegate& delegate);

    Updater& updater() override { return m_updater; }
    FeedUpdater& feedUpdater() { return m_updater; }
    void checkForUpdates() override { m_updater.checkForUpdates(UpdateCheck::userInitiated); }

    // Makes controllers over `setup`, whose references must outlive them.
    static UpdaterFactory factory(FeedUpdater::Setup setup);

private:
    FeedUpdater m_updater;
};
