// tkVideoGrabber against the fake camera (run with LD_PRELOAD naming
// tests/fakecam's library): which device and format it settles on, what it
// says on standard output, the pictures it delivers, and how it rides out
// faulty cameras. FAKECAM_DEVICES is re-read by the fake at every open.
#include "tkVideoGrabber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs f with standard output going to a temporary file; returns what it printed.
std::string captureStdout(const std::function<void()>& f) {
    std::fflush(stdout);
    const int saved = dup(1);
    FILE* tmp = std::tmpfile();
    dup2(fileno(tmp), 1);
    f();
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    std::string text;
    std::rewind(tmp);
    for (int c; (c = std::fgetc(tmp)) != EOF;) text += char(c);
    std::fclose(tmp);
    return text;
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One grabber on the devices given, verbose, at 640x480 unless said otherwise.
struct Session {
    tkVideoGrabber grabber;
    bool opened = false;
    std::string said;  // everything it printed
    int frames = 0;    // new frames seen
    int w, h;

    explicit Session(const std::string& devices, int width = 640, int height = 480)
        : w(width), h(height) {
        setenv("FAKECAM_DEVICES", devices.c_str(), 1);
        said += captureStdout([&] {
            grabber.setVerbose(true);
            opened = grabber.initGrabber(w, h);
        });
    }

    // Grabs, as the program's frame loop does, until `want` more new frames
    // came or `maxMs` passed.
    int grab(int want, int maxMs = 5000) {
        int got = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        said += captureStdout([&] {
            while (got < want && std::chrono::steady_clock::now() < end) {
                grabber.grabFrame();
                if (grabber.isFrameNew()) ++got;
                usleep(1000);
            }
        });
        frames += got;
        return got;
    }

    // The fake's coords pattern: where a delivered pixel came from.
    struct Origin {
        int col, row;
    };
    Origin origin(int x, int y) {
        const unsigned char* p = grabber.getPixels() + (size_t(y) * w + x) * 3;
        return {p[0] | (p[2] & 3) << 8, p[1] | (p[2] >> 2 & 3) << 8};
    }
};

enum class Picture { none, coords, gradient };

struct Negotiation {
    const char* what;
    std::string devices;
    bool opens;
    std::vector<std::string> says;
    Picture picture;
    int srcW, srcH;  // the size the camera delivers, for the coords pattern
};

// The delivered picture is the camera's, centre-cropped to 4:3 and scaled to
// 640x480; exact when the sizes match.
void checkPicture(Session& s, const Negotiation& c) {
    if (c.picture == Picture::coords) {
        const double cropW = std::min<double>(c.srcW, c.srcH * 4.0 / 3.0);
        const double cropH = std::min<double>(c.srcH, c.srcW * 3.0 / 4.0);
        const double x0 = (c.srcW - cropW) / 2, y0 = (c.srcH - cropH) / 2;
        const double slack = c.srcW == s.w && c.srcH == s.h ? 0 : 2.5;
        for (int y : {0, 1, 100, 239, 240, 479})
            for (int x : {0, 1, 200, 319, 320, 639}) {
                // The pattern keeps 10 bits of each coordinate.
                const auto o = s.origin(x, y);
                const double col = std::fmod(x0 + x * cropW / s.w, 1024), row = std::fmod(y0 + y * cropH / s.h, 1024);
                EXPECT_NEAR(o.col, col, slack) << "column of pixel " << x << "," << y;
                EXPECT_NEAR(o.row, row, slack) << "row of pixel " << x << "," << y;
            }
    } else if (c.picture == Picture::gradient) {
        for (int y : {8, 240, 470})
            for (int x : {8, 320, 630}) {
                const unsigned char* p = s.grabber.getPixels() + (size_t(y) * s.w + x) * 3;
                EXPECT_NEAR(p[0], x * 255.0 / 639, 14) << "red at " << x << "," << y;
                EXPECT_NEAR(p[1], y * 255.0 / 479, 14) << "green at " << x << "," << y;
            }
    }
}

}  // namespace

TEST(Grabber, NegotiatesDeviceFormatAndSize) {
    const std::string fast = ",fps=200";
    const Negotiation cases[] = {
        {"requested size in RGB24", "/dev/video0,fmt=RGB3" + fast, true,
         {"trying /dev/video0", "got RGB3 640x480", "/dev/video0: set up"}, Picture::coords, 640, 480},
        {"BGR24 comes out as RGB", "/dev/video0,fmt=BGR3" + fast, true, {"got BGR3 640x480"},
         Picture::coords, 640, 480},
        {"the cheapest uncompressed format", "/dev/video0,fmt=MJPG+YU12+NV12+YUYV+BGR3+RGB3" + fast,
         true, {"got RGB3 640x480"}, Picture::coords, 640, 480},
        {"YUYV before MJPEG", "/dev/video0,fmt=MJPG+YUYV,pattern=gradient" + fast, true,
         {"got YUYV 640x480"}, Picture::gradient, 640, 480},
        {"NV12", "/dev/video0,fmt=NV12,pattern=gradient" + fast, true, {"got NV12 640x480"},
         Picture::gradient, 640, 480},
        {"YU12", "/dev/video0,fmt=YU12,pattern=gradient" + fast, true, {"got YU12 640x480"},
         Picture::gradient, 640, 480},
        {"only MJPEG", "/dev/video0,fmt=MJPG,pattern=gradient" + fast, true, {"got MJPG 640x480"},
         Picture::gradient, 640, 480},
        {"only a larger size", "/dev/video0,fmt=RGB3,size=1280x720" + fast, true,
         {"got RGB3 1280x720", "centre-cropped and scaled"}, Picture::coords, 1280, 720},
        {"only a smaller size", "/dev/video0,fmt=RGB3,size=320x240" + fast, true,
         {"got RGB3 320x240"}, Picture::coords, 320, 240},
        {"the smallest size that covers", "/dev/video0,fmt=RGB3,size=320x240+1920x1080+800x600" + fast,
         true, {"got RGB3 800x600"}, Picture::coords, 800, 600},
        {"the largest when none covers", "/dev/video0,fmt=RGB3,size=160x120+320x240+240x180" + fast,
         true, {"got RGB3 320x240"}, Picture::coords, 320, 240},
        {"a metadata node before the camera", "/dev/video0,meta;/dev/video1,fmt=RGB3" + fast, true,
         {"/dev/video0: skipped: it does not capture video", "/dev/video1: set up"}, Picture::coords,
         640, 480},
        {"a busy node skipped", "/dev/video0,ebusy;/dev/video1,fmt=RGB3" + fast, true,
         {"/dev/video0: device busy", "another program is using it", "/dev/video1: set up"},
         Picture::coords, 640, 480},
        {"a refused node skipped", "/dev/video0,eacces;/dev/video1,fmt=RGB3" + fast, true,
         {"/dev/video0: permission denied", "'video' group", "/dev/video1: set up"}, Picture::coords,
         640, 480},
        {"a gap in the numbering", "/dev/video5,fmt=RGB3" + fast, true, {"/dev/video5: set up"},
         Picture::coords, 640, 480},
        {"ENOSPC falls back to MJPEG", "/dev/video0,fmt=YUYV+MJPG,nospc=YUYV,pattern=gradient" + fast,
         true, {"not enough USB bandwidth", "got MJPG 640x480", "set up: MJPG"}, Picture::gradient,
         640, 480},
        {"ENOSPC in every mode", "/dev/video0,fmt=YUYV,nospc=YUYV" + fast, false,
         {"not enough USB bandwidth", "no camera could be used"}, Picture::none, 0, 0},
        {"every device busy or refused", "/dev/video0,ebusy;/dev/video1,eacces;/dev/video2,meta", false,
         {"/dev/video0: device busy", "/dev/video1: permission denied", "no camera could be used"},
         Picture::none, 0, 0},
        {"no device at all", "", false, {"no camera found"}, Picture::none, 0, 0},
    };
    for (const Negotiation& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.devices);
        EXPECT_EQ(s.opened, c.opens) << s.said;
        for (const std::string& line : c.says)
            EXPECT_NE(s.said.find(line), std::string::npos) << line << " not in:\n" << s.said;
        ASSERT_NE(s.grabber.getPixels(), nullptr);
        if (c.opens) {
            ASSERT_EQ(s.grab(3), 3) << s.said;
            checkPicture(s, c);
        } else {
            EXPECT_EQ(s.grab(1, 200), 0);
            const unsigned char* p = s.grabber.getPixels();
            EXPECT_EQ(std::vector<unsigned char>(p, p + 640 * 480 * 3),
                      std::vector<unsigned char>(640 * 480 * 3, 0))
                << "black without a camera";
        }
    }
}

// Faulty cameras: the grabber keeps going (or stops cleanly), each fault said once.
TEST(Grabber, RidesOutFaultyCameras) {
    struct Fault {
        const char* what;
        std::string devices;
        bool framesKeepComing;
        std::string says;  // exactly once; empty: nothing in particular
    };
    const std::string fast = ",fps=200";
    const Fault cases[] = {
        {"corrupt JPEG frames", "/dev/video0,fmt=MJPG,corrupt=3" + fast, true, "does not decode as JPEG"},
        {"corrupt raw frames", "/dev/video0,fmt=YUYV,corrupt=2" + fast, true, ""},
        {"error-flagged buffers", "/dev/video0,fmt=RGB3,errflag=2" + fast, true, "marked as damaged"},
        {"truncated raw frames", "/dev/video0,fmt=YUYV,truncate=2" + fast, true, "dropped a short frame"},
        {"truncated JPEG frames", "/dev/video0,fmt=MJPG,truncate=2" + fast, true, ""},
        {"bytesused 0", "/dev/video0,fmt=RGB3,bytesused=0" + fast, false, "claiming 0 bytes"},
        {"bytesused past the buffer", "/dev/video0,fmt=NV12,bytesused=huge" + fast, false,
         "dropped a frame claiming"},
        {"raw frames smaller than negotiated", "/dev/video0,fmt=RGB3,lie=320x240" + fast, false,
         "dropped a short frame"},
        {"raw frames larger than negotiated", "/dev/video0,fmt=YU12,lie=1280x720" + fast, true, ""},
        {"JPEG frames of another size", "/dev/video0,fmt=MJPG,lie=320x240" + fast, false,
         "another size than negotiated"},
        {"JPEG frames larger than negotiated", "/dev/video0,fmt=MJPG,lie=1280x720" + fast, false,
         "another size than negotiated"},
    };
    for (const Fault& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.devices);
        ASSERT_TRUE(s.opened) << s.said;
        if (c.framesKeepComing) {
            EXPECT_EQ(s.grab(8), 8);
        } else {
            EXPECT_EQ(s.grab(1, 400), 0);
        }
        if (!c.says.empty()) {
            EXPECT_EQ(occurrences(s.said, c.says), 1) << s.said;
        }
    }
}

// Unplugged while streaming: said once, released at once, no frame after,
// and the grabber may go on being asked.
TEST(Grabber, UnpluggedCameraStopsCleanly) {
    // Enough frames before the unplug that a loaded machine, which may hand
    // several over in one grab, still shows some of them.
    Session s("/dev/video0,fmt=RGB3,unplug=40,fps=100");
    ASSERT_TRUE(s.opened) << s.said;
    s.grab(100, 3000);
    EXPECT_GE(s.frames, 1);
    EXPECT_EQ(occurrences(s.said, "device lost"), 1) << s.said;
    EXPECT_EQ(s.grab(1, 200), 0);
    EXPECT_EQ(occurrences(s.said, "device lost"), 1) << s.said;
    s.grabber.close();
}

// Quiet unless verbose; frames come all the same.
TEST(Grabber, SaysNothingUnlessVerbose) {
    setenv("FAKECAM_DEVICES", "/dev/video0,meta;/dev/video1,fmt=MJPG,corrupt=2,fps=200", 1);
    tkVideoGrabber grabber;
    bool opened = false;
    int frames = 0;
    const std::string said = captureStdout([&] {
        opened = grabber.initGrabber(320, 240);
        for (int i = 0; i < 3000 && frames < 4; ++i) {
            grabber.grabFrame();
            frames += grabber.isFrameNew();
            usleep(1000);
        }
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(grabber.getWidth(), 320);
    EXPECT_EQ(grabber.getHeight(), 240);
    EXPECT_EQ(said, "");
}

// Closing and opening again, and destruction in every state, are safe.
TEST(Grabber, ReopensAndCloses) {
    Session s("/dev/video0,fmt=YUYV,fps=200");
    ASSERT_TRUE(s.opened);
    s.grabber.close();
    s.grabber.grabFrame();
    EXPECT_FALSE(s.grabber.isFrameNew());
    ASSERT_TRUE(s.grabber.initGrabber(160, 120));
    s.w = 160;
    s.h = 120;
    EXPECT_EQ(s.grab(2), 2);
    tkVideoGrabber neverOpened;
    neverOpened.grabFrame();
    EXPECT_FALSE(neverOpened.isFrameNew());
}
