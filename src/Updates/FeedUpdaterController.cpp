/*
 * Builds a controller around a feed updater it holds itself, started during construction only on
 * request.
 */
#include "Updates/FeedUpdaterController.h"

FeedUpdaterController::FeedUpdaterController(FeedUpdater::Setup setup, bool startingUpdater, UpdaterDelegate& delegate)
    : m_updater(std::move(setup), delegate)
{
    if (startingUpdater)
        m_updater.startUpdater();
}

UpdaterFactory FeedUpdaterController::factory(FeedUpdater::Setup setup)
{
    // Captured by value, so one factory can make several controllers from the same setup.
    return [setup](bool startingUpdater, UpdaterDelegate& delegate) -> std::unique_ptr<UpdaterController> {
        return std::make_unique<FeedUpdaterController>(setup, startingUpdater, delegate);
    };
}
