/*
 * Checks how SessionHealth counts failed checks for one current id. A check carries the id it ran
 * under; with a matching id, failed() adds to consecutiveFailures and returns true from the second
 * in a row on, while succeeded() sets the count back to 0.
 */
#include "App/SessionHealth.h"

#include <gtest/gtest.h>

TEST(SessionHealth, WithoutAGenerationNothingCounts)
{
    SessionHealth health;
    const QUuid check = QUuid::createUuid();
    EXPECT_FALSE(health.accepts(check));
    EXPECT_FALSE(health.failed(check));
    EXPECT_FALSE(health.failed(check));
    EXPECT_EQ(health.consecutiveFailures, 0);
}

TEST(SessionHealth, TheSecondFailureInARowIsTheOneThatCounts)
{
    const QUuid current = QUuid::createUuid();
    SessionHealth health{current, 0};
    EXPECT_TRUE(health.accepts(current));
    EXPECT_FALSE(health.failed(current));
    EXPECT_TRUE(health.failed(current));
    // The answer stays true past the second failure, so it is a threshold and not a one-time
    // signal.
    EXPECT_TRUE(health.failed(current));
    health.succeeded(current);
    EXPECT_EQ(health.consecutiveFailures, 0);
    EXPECT_FALSE(health.failed(current));
    EXPECT_TRUE(health.failed(current));
}

TEST(SessionHealth, AnEarlierSessionsCheckChangesNothing)
{
    const QUuid earlier = QUuid::createUuid();
    const QUuid current = QUuid::createUuid();
    SessionHealth health{current, 0};
    EXPECT_FALSE(health.accepts(earlier));
    EXPECT_FALSE(health.failed(earlier));
    EXPECT_FALSE(health.failed(earlier));
    EXPECT_EQ(health.consecutiveFailures, 0);

    EXPECT_FALSE(health.failed(current));
    // A late success under an older id must not wipe out the failure just counted for the current
    // one.
    health.succeeded(earlier);
    EXPECT_EQ(health.consecutiveFailures, 1);
    EXPECT_TRUE(health.failed(current));
}
