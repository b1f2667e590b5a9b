#pragma once

#include <cstddef>

// Counts global operator new calls in the executable that links AllocationCounter, so a test can show
// that a hot path allocates nothing:
//     AllocationCounter counter;   // starts at zero
//     hotPath();
//     EXPECT_EQ(counter.count(), 0u);
class AllocationCounter {
public:
    AllocationCounter();
    std::size_t count() const;

private:
    std::size_t m_start;
};
