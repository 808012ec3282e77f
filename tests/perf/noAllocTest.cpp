// The frame cycle allocates nothing: 1,000 update/draw cycles of the program's
// application object, in a real GL window with the fake camera bringing new
// frames, make no heap allocation after the first frame has arrived.
//
// Every allocation function is replaced in this binary (operator new/delete in
// all their forms, and malloc, calloc, realloc, aligned allocation through the
// glibc entry points), and counts while the test's thread has counting on.
// Mesa's worker threads are not counted: only the thread that runs the cycle.
// An allocation is "ours" when its caller's code lies in this executable, where
// the program and the toolkit are linked statically; one from a shared library
// (the GL driver, libyuv, libc) is counted apart and reported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "testApp.h"
#include "tkAppRunner.h"
#include "tkGraphicsState.h"
#include <GL/freeglut.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

thread_local bool counting = false;
size_t ours = 0, elsewhere = 0;

// True when the code at address lies in the main executable.
bool inThisExecutable(const void* address) {
    static const void* self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&inThisExecutable), &info);
        return info.dli_fbase;
    }();
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fbase == self;
}

void count(const void* caller) {
    if (!counting) return;
    counting = false;  // dladdr may itself allocate
    (inThisExecutable(caller) ? ours : elsewhere)++;
    counting = true;
}

}  // namespace

extern "C" {
void* malloc(size_t n) { count(__builtin_return_address(0)); return __libc_malloc(n); }
void* calloc(size_t n, size_t s) { count(__builtin_return_address(0)); return __libc_calloc(n, s); }
void* realloc(void* p, size_t n) { count(__builtin_return_address(0)); return __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) { count(__builtin_return_address(0)); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { count(__builtin_return_address(0)); return __libc_memalign(a, n); }
int posix_memalign(void** p, size_t a, size_t n) {
    count(__builtin_return_address(0));
    *p = __libc_memalign(a, n);
    return *p ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}

namespace {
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
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {

// One frame as the toolkit's loop runs it: update, then the redraw.
void cycle(testApp& app) {
    app.update();
    tkBeginFrame(680, 520);
    app.draw();
    glutSwapBuffers();
}

TEST(NoAllocation, AThousandFrameCyclesWithNewCameraFramesAllocateNothing) {
    tkSetupOpenGL(680, 520, TK_WINDOW);
    testApp app;
    app.setup();
    app.mouseMoved(300, 200);

    // Until the first camera frame has been mirrored and shown.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        cycle(app);
    } while (!app.view->camera.isFrameNew() && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(app.view->camera.isFrameNew()) << "the fake camera brought no frame";
    cycle(app);  // the first full cycle after it, so the GL has seen every call once

    int newFrames = 0;
    counting = true;
    for (int i = 0; i < 1000; ++i) {
        cycle(app);
        if (app.view->camera.isFrameNew()) ++newFrames;
        if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    counting = false;

    EXPECT_GT(newFrames, 100) << "too few camera frames arrived to show anything";
    EXPECT_EQ(ours, 0u) << "allocations from the program or the toolkit in 1,000 cycles";
    std::printf("1,000 cycles, %d new camera frames: %zu allocations from our code, %zu from "
                "shared libraries (GL driver, libc)\n", newFrames, ours, elsewhere);
}

}  // namespace
