/*
 * Checks two helpers for objects that may be destroyed while others still refer to them. A watch
 * taken from a source outlives it and then reports that it has expired; a guard's scope marks the
 * stretch in which a callback runs, even when that callback deletes the guard's owner.
 */
#include "Platform/LifetimeWatch.h"
#include "Platform/ReentryGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

TEST(LifetimeWatch, ExpiresWithItsSourceOrWhenTheSourceEnds)
{
    std::optional<LifetimeWatch::Source> owner(std::in_place);
    const LifetimeWatch early = owner->watch();
    EXPECT_FALSE(early.expired());
    owner.reset();
    EXPECT_TRUE(early.expired());

    LifetimeWatch::Source ending;
    const LifetimeWatch before = ending.watch();
    ending.end();
    EXPECT_TRUE(before.expired());
    EXPECT_TRUE(ending.watch().expired()) << "a watch taken after the end is expired too";
    EXPECT_TRUE(LifetimeWatch().expired());
}

// An owner that reports through a callback which may destroy it.
struct Reporter {
    ReentryGuard guard;
    std::function<void()> onReport;
    void report()
    {
        const ReentryGuard::Scope scope(guard);
        onReport();
    }
};

TEST(ReentryGuard, IsInsideForAsLongAsAScopeRunsNestedOrNot)
{
    Reporter reporter;
    std::vector<bool> seen;
    int depth = 0;
    reporter.onReport = [&] {
        seen.push_back(reporter.guard.isInside());
        // The first call makes depth 1 and reports again, the second makes it 2 and stops, so two
        // entries are recorded.
        if (++depth < 2)
            reporter.report();
    };
    EXPECT_FALSE(reporter.guard.isInside());
    reporter.report();
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(reporter.guard.isInside());
}

TEST(ReentryGuard, AScopeWhoseOwnerWentInsideItEndsQuietly)
{
    auto reporter = std::make_unique<Reporter>();
    // Frees the guard while report()'s scope is still open.
    reporter->onReport = [&] { reporter.reset(); };
    reporter->report(); // ASan would catch the scope touching the freed guard
    EXPECT_EQ(reporter, nullptr);
}
