// The counting allocator: replaces operator new/delete in all their forms, and
// malloc, calloc, realloc and aligned allocation, forwarding each to glibc's
// __libc_* functions and counting it while counting is on. An allocation is
// attributed by its caller's address, looked up with dladdr. Compiled without
// the replacements under sanitizers, whose runtimes own the allocator.
#include "allocationCounter.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define COUNTING 0
#endif
#endif
#ifndef COUNTING
// Also reached when the compiler has __has_feature but no sanitizer is on, since neither branch
// above then defines COUNTING.
#define COUNTING 1
#endif

namespace {

std::atomic<bool> allThreads{false};
// Per thread, so stopCountingAllocations has to run on the thread that started the count; from
// another thread it would leave this flag set where it was raised.
thread_local bool thisThread = false;
std::atomic<size_t> ours{0}, elsewhere{0};

#if COUNTING
thread_local bool inCount = false;  // dladdr may itself allocate

// The main executable's load address, found before main runs.
const void* const self = [] {
    // The looked-up function is linked into the test binary itself, so the base address found for
    // it is the executable's.
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&allocationCountingAvailable), &info);
    return info.dli_fbase;
}();

// True when the code at address lies in the main executable.
bool inThisExecutable(const void* address) {
    // dladdr returns 0 for an address in no loaded object; such a caller is counted as elsewhere.
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fbase == self;
}

void count(const void* caller) {
    // While counting is off this returns before the costly dladdr lookup. The inCount test stops
    // the recursion malloc, count, dladdr, malloc; being per thread, it does not hide allocations
    // that other threads make meanwhile.
    if (inCount || !(thisThread || allThreads.load(std::memory_order_relaxed))) return;
    inCount = true;
    (inThisExecutable(caller) ? ours : elsewhere).fetch_add(1, std::memory_order_relaxed);
    inCount = false;
}
#endif

}  // namespace

bool allocationCountingAvailable() { return COUNTING; }

void startCountingAllocations(CountedThreads threads) {
    // The totals are cleared before the flags go up; in the other order an allocation counted in
    // between would be wiped out.
    ours = 0;
    elsewhere = 0;
    thisThread = true;
    allThreads = threads == CountedThreads::allThreads;
}

AllocationCounts stopCountingAllocations() {
    // Both flags go down before the totals are read, whichever mode was started.
    thisThread = false;
    allThreads = false;
    AllocationCounts counts;
    counts.ours = ours;
    counts.elsewhere = elsewhere;
    return counts;
}

#if COUNTING
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

// The return address is taken in each replacement and passed on. Taken inside count it would point
// into this file, and every allocation would look like the executable's own.
void* malloc(size_t n) { count(__builtin_return_address(0)); return __libc_malloc(n); }
void* calloc(size_t n, size_t s) { count(__builtin_return_address(0)); return __libc_calloc(n, s); }
// Counts one allocation per call, whether the block grows, shrinks or stays in place.
void* realloc(void* p, size_t n) { count(__builtin_return_address(0)); return __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) { count(__builtin_return_address(0)); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { count(__builtin_return_address(0)); return __libc_memalign(a, n); }
int posix_memalign(void** p, size_t a, size_t n) {
    count(__builtin_return_address(0));
    *p = __libc_memalign(a, n);
    // Failure is reported through the return value, as POSIX specifies for this function, not
    // through errno.
    return *p ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}

namespace {
// Calls __libc_malloc rather than the malloc above, so one new counts once and is attributed to
// the code that used new. A size of 0 becomes 1, because new must return a non-null pointer; null
// then means only failure.
void* allocate(size_t n, const void* caller) {
    count(caller);
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* allocateAligned(size_t n, std::align_val_t a, const void* caller) {
    count(caller);
    if (void* p = __libc_memalign(size_t(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return allocate(n, __builtin_return_address(0)); }
void* operator new[](size_t n) { return allocate(n, __builtin_return_address(0)); }
// Counts by itself instead of calling allocate, which throws where this form must return null.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    count(__builtin_return_address(0));
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    count(__builtin_return_address(0));
    return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) { return allocateAligned(n, a, __builtin_return_address(0)); }
void* operator new[](size_t n, std::align_val_t a) { return allocateAligned(n, a, __builtin_return_address(0)); }
// Frees are not counted. Every delete form can ignore size and alignment, because all the new
// forms take their memory from __libc_malloc or __libc_memalign and __libc_free accepts both.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
#endif
