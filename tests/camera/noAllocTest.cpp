// After set-up, taking frames allocates nothing: neither the conversions nor a
// grabber streaming from the fake camera (run with LD_PRELOAD naming it). Every
// allocation in this process, on any thread, is counted (allocationCounter.h).
// MJPEG is left out: TurboJPEG's decoder takes its working memory per image.
// Skipped under sanitizers, which replace the allocator themselves.
#include "allocationCounter.h"
#include "frames.h"
#include "tkVideoGrabber.h"
#include "v4l2/tkPixelConvert.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const uint32_t kRawFormats[] = {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV,
                                V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_YUV420};

}  // namespace

TEST(NoAllocation, ConversionsAfterInit) {
    if (!allocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the allocator";
    struct Size {
        int srcW, srcH;
    };
    for (uint32_t fourcc : kRawFormats)
        for (Size s : {Size{640, 480}, Size{1280, 720}, Size{320, 240}}) {
            SCOPED_TRACE(fourccName(fourcc) + " from " + std::to_string(s.srcW) + "x" +
                         std::to_string(s.srcH));
            const auto frame = encodeFrame(fourcc, paintRGB(s.srcW, s.srcH, [](int x, int y) {
                return Rgb{uint8_t(x), uint8_t(y), 7};
            }), s.srcW, s.srcH);
            std::vector<uint8_t> out(640 * 480 * 3);
            tkPixelConverter conv;
            ASSERT_TRUE(conv.init(fourcc, s.srcW, s.srcH, 0, 640, 480));
            startCountingAllocations(CountedThreads::allThreads);
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(conv.convert(frame.data(), frame.size(), out.data()), tkConvertResult::ok);
            EXPECT_EQ(stopCountingAllocations().total(), 0u);
        }
}

TEST(NoAllocation, GrabbingAfterTheFirstFrame) {
    if (!allocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the allocator";
    // The fake makes its frames in this process too, and its YUV encoders
    // (libyuv) allocate rows per frame: RGB formats here, the YUV conversions
    // on their own above.
    for (const char* devices : {"/dev/video0,fmt=RGB3,fps=200", "/dev/video0,fmt=RGB3,size=1280x720,fps=200",
                                "/dev/video0,fmt=BGR3,size=320x240,fps=200"}) {
        SCOPED_TRACE(devices);
        setenv("FAKECAM_DEVICES", devices, 1);
        tkVideoGrabber grabber;
        ASSERT_TRUE(grabber.initGrabber(640, 480));
        // The first frame settles the fake's own buffers.
        int frames = 0;
        for (int i = 0; i < 5000 && frames < 1; ++i, usleep(1000)) {
            grabber.grabFrame();
            frames += grabber.isFrameNew();
        }
        ASSERT_EQ(frames, 1);
        startCountingAllocations(CountedThreads::allThreads);
        for (int i = 0; i < 5000 && frames < 30; ++i, usleep(1000)) {
            grabber.grabFrame();
            frames += grabber.isFrameNew();
        }
        const size_t during = stopCountingAllocations().total();
        EXPECT_EQ(frames, 30);
        EXPECT_EQ(during, 0u);
    }
}
