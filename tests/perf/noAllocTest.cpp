// The frame cycle allocates nothing: 1,000 update/draw cycles of the program's
// application object, in a real GL window with the fake camera bringing new
// frames, make no heap allocation after the first frame has arrived.
//
// Every allocation function is replaced in this binary (allocationCounter.h),
// and counts while the test's thread has counting on. Mesa's worker threads are
// not counted: only the thread that runs the cycle. An allocation is "ours" when
// its caller's code lies in this executable, where the program and the toolkit
// are linked statically; one from a shared library (the GL driver, libyuv, libc)
// is counted apart and reported. Skipped under sanitizers, which replace the
// allocator themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "allocationCounter.h"
#include "testApp.h"
#include "tkAppRunner.h"
#include "tkGraphicsState.h"
#include <GL/freeglut.h>

namespace {

// One frame as the toolkit's loop runs it: update, then the redraw.
void cycle(testApp& app) {
    app.update();
    tkBeginFrame(680, 520);
    app.draw();
    glutSwapBuffers();
}

TEST(NoAllocation, AThousandFrameCyclesWithNewCameraFramesAllocateNothing) {
    if (!allocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the allocator";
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
    startCountingAllocations();
    for (int i = 0; i < 1000; ++i) {
        cycle(app);
        if (app.view->camera.isFrameNew()) ++newFrames;
        if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const AllocationCounts counts = stopCountingAllocations();

    EXPECT_GT(newFrames, 100) << "too few camera frames arrived to show anything";
    EXPECT_EQ(counts.ours, 0u) << "allocations from the program or the toolkit in 1,000 cycles";
    std::printf("1,000 cycles, %d new camera frames: %zu allocations from our code, %zu from "
                "shared libraries (GL driver, libc)\n", newFrames, counts.ours, counts.elsewhere);
}

}  // namespace
