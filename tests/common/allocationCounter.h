// Counts heap allocations, for tests that show a path allocates nothing. A test
// binary that links this replaces every allocation function of its process
// (operator new in all forms, malloc and its kin) with counting forwarders to
// glibc's own. Relies on glibc's __libc_* entry points and dladdr.
//   [X] counts on the thread that started counting, or on every thread
//   [X] tells allocations from code in the main executable ("ours") from
//       those of shared libraries ("elsewhere")
//   [ ] under ASan, TSan or MSan, which replace the allocator themselves: there
//       nothing is replaced and allocationCountingAvailable() says so
#pragma once

#include <cstddef>

struct AllocationCounts {
    size_t ours = 0;       // called from the main executable
    size_t elsewhere = 0;  // called from a shared library
    size_t total() const { return ours + elsewhere; }
};

enum class CountedThreads { thisThread, allThreads };

// False in a sanitizer build: tests that count should skip there.
bool allocationCountingAvailable();

// Starts counting from zero, on the calling thread or on every thread.
void startCountingAllocations(CountedThreads threads = CountedThreads::thisThread);

// Stops counting and returns what was counted since the start.
AllocationCounts stopCountingAllocations();
