// Checks the fake camera the way a capture program meets it: plain V4L2 ioctls
// on /dev/video paths, with this test run under LD_PRELOAD=libfakecam.so. Each
// case sets FAKECAM_DEVICES before it opens a device (the fake reads it at every
// open). The only timing assumed: a frame arrives within a generous timeout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives V4L2 devices through their life cycle and compares every answer with a value worked out
// in the test. Device owns one descriptor: its constructor publishes the device string and opens
// the path, start() negotiates a format, maps and queues buffers and begins streaming, and next()
// and queue() then pass buffers back and forth. Pixel data read through rgbAt() is checked against
// coords(), which recomputes the expected colour from column, row and frame number. Tables of
// cases feed the open, format and frame fault tests. The device string lives in the process
// environment, so it is shared state that each case overwrites.
constexpr int kFrameTimeoutMs = 5000;

// 0 or the errno of the call.
int xioctl(int fd, unsigned long request, void* arg) {
    // errno is read only after a failure, because a successful call does not reset it and an older
    // error would show through.
    return ioctl(fd, request, arg) == 0 ? 0 : errno;
}

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The low eight bits of column and row fill red and green; blue packs two higher bits of each plus
// the low four bits of the frame number. Column 639, row 479, frame 0 gives {127, 223, 6}: 639 >>
// 8 is 2, and 479 >> 8 is 1, shifted to 4. Positions are unique up to 1024 by 1024, and frame
// numbers repeat after 16.
Pixel coords(int c, int r, long n) {
    return {c & 255, r & 255, ((c >> 8) & 3) | (((r >> 8) & 3) << 2) | int((n & 15) << 4)};
}

// One open fake device, streamed with mmap buffers when start() is called.
class Device {
public:
    // The environment must be set before open(). A failed open leaves fd negative and keeps its
    // errno in openErrno, so a test can check the failure after construction.
    Device(const char* devices, const char* path = "/dev/video0", int flags = O_RDWR | O_NONBLOCK) {
        setenv("FAKECAM_DEVICES", devices, 1);
        fd = open(path, flags);
        openErrno = fd < 0 ? errno : 0;
    }
    ~Device() {
        // The list is empty unless start() mapped something, so a device that was just opened or
        // failed to open unmaps nothing.
        for (auto& m : maps) munmap(m.first, m.second);
        if (fd >= 0) close(fd);
    }

    int setFormat(uint32_t fourcc, int w, int h) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.pixelformat = fourcc;
        f.fmt.pix.width = w;
        f.fmt.pix.height = h;
        int err = xioctl(fd, VIDIOC_S_FMT, &f);
        // The ioctl writes the format really chosen back into f, which may differ from the one
        // asked for. It is kept only on success, so fmt still holds the last accepted format after
        // an error.
        if (!err) fmt = f.fmt.pix;
        return err;
    }
    int request(unsigned count) {
        v4l2_requestbuffers r{};
        r.count = count;
        r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        r.memory = V4L2_MEMORY_MMAP;
        int err = xioctl(fd, VIDIOC_REQBUFS, &r);
        // The device may change the count, so callers must loop over granted and not over the
        // number they asked for. It is stored even when the call fails; look at the returned errno
        // first.
        granted = r.count;
        return err;
    }
    int queue(unsigned index) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = index;
        return xioctl(fd, VIDIOC_QBUF, &b);
    }
    int streamon() {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return xioctl(fd, VIDIOC_STREAMON, &type);
    }
    // Format, four buffers mapped and queued, streaming.
    void start(uint32_t fourcc = V4L2_PIX_FMT_RGB24, int w = 640, int h = 480) {
        // The ASSERT macros return from the enclosing function without a value, which is why
        // start() is void. The steps depend on each other: the format fixes the buffer size, and
        // buffers must exist before they can be queried, mapped and queued.
        ASSERT_EQ(setFormat(fourcc, w, h), 0);
        ASSERT_EQ(request(4), 0);
        for (unsigned i = 0; i < granted; i++) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            ASSERT_EQ(xioctl(fd, VIDIOC_QUERYBUF, &b), 0);
            // Length and offset both come from QUERYBUF; the offset is a token that tells the
            // device which buffer to map, so it must be passed on unchanged.
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
            ASSERT_NE(p, MAP_FAILED);
            // Mappings are appended in index order, so position i in maps is buffer i. data()
            // relies on this.
            maps.push_back({static_cast<unsigned char*>(p), b.length});
            ASSERT_EQ(queue(i), 0);
        }
        ASSERT_EQ(streamon(), 0);
    }
    // Clears the whole struct first, so one v4l2_buffer can be reused for many dequeues without
    // old flags or sizes leaking into a check. Returns 0 or the errno, EAGAIN included.
    int dqbuf(v4l2_buffer* b) {
        *b = {};
        b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b->memory = V4L2_MEMORY_MMAP;
        return xioctl(fd, VIDIOC_DQBUF, b);
    }
    // Polls until a frame can be dequeued; false on timeout or error.
    bool next(v4l2_buffer* b) {
        pollfd p{fd, POLLIN, 0};
        // poll() also returns 1 when just an error or hangup is reported, so POLLIN is tested
        // separately before dequeuing.
        if (poll(&p, 1, kFrameTimeoutMs) != 1 || !(p.revents & POLLIN)) return false;
        return dqbuf(b) == 0;
    }
    const unsigned char* data(const v4l2_buffer& b) const { return maps[b.index].first; }
    // Assumes packed RGB rows without padding. The width is a parameter because a frame may be
    // narrower than fmt says: at width 320, pixel (319, 239) starts at byte (239 * 320 + 319) * 3
    // = 230397, the last three bytes of the image.
    Pixel rgbAt(const v4l2_buffer& b, int c, int r, int width) const {
        const unsigned char* p = data(b) + (size_t(r) * width + c) * 3;
        return {p[0], p[1], p[2]};
    }

    int fd = -1;
    int openErrno = 0;
    unsigned granted = 0;
    v4l2_pix_format fmt{};
    std::vector<std::pair<unsigned char*, size_t>> maps;
};

// ---- opening ----

struct OpenCase {
    const char* name;
    const char* devices;  // nullptr: FAKECAM_DEVICES unset
    const char* path;
    int expected;
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, GivesTheDeviceOrTheConfiguredError) {
    const OpenCase& c = GetParam();
    if (c.devices) {
        setenv("FAKECAM_DEVICES", c.devices, 1);
    } else {
        // Removes the value an earlier case in the same process may have left behind.
        unsetenv("FAKECAM_DEVICES");
    }
    using OpenFn = std::function<int()>;
    // A program can reach a device through any of these three entry points, so each must give the
    // same result for the same path.
    const OpenFn opens[] = {
        [&] { return open(c.path, O_RDWR); },
        [&] { return openat(AT_FDCWD, c.path, O_RDWR | O_CLOEXEC); },
        [&] { return open64(c.path, O_RDWR | O_NONBLOCK); },
    };
    for (const OpenFn& fn : opens) {
        int fd = fn();
        // Saved at once, before the expectation or strerror() can make a call that changes errno.
        int err = fd < 0 ? errno : 0;
        EXPECT_EQ(err, c.expected) << strerror(err);
        if (fd >= 0) {
            EXPECT_EQ(close(fd), 0);
        }
    }
}

// A busy device still opens, as its error belongs to the later capture calls, whereas a bad option
// already fails the open with EINVAL. /dev/null is not a camera path and has to open as usual.
INSTANTIATE_TEST_SUITE_P(Fakecam, OpenTest, testing::Values(
    OpenCase{"listed", "/dev/video1;/dev/video0,fps=5", "/dev/video0", 0},
    OpenCase{"unlisted", "/dev/video1", "/dev/video0", ENOENT},
    OpenCase{"unset", nullptr, "/dev/video0", ENOENT},
    OpenCase{"empty", "", "/dev/video0", ENOENT},
    OpenCase{"eacces", "/dev/video0,eacces", "/dev/video0", EACCES},
    OpenCase{"ebusyOpens", "/dev/video0,ebusy", "/dev/video0", 0},
    OpenCase{"badOption", "/dev/video0,fmt=XXXX", "/dev/video0", EINVAL},
    OpenCase{"otherPathsPass", "", "/dev/null", 0}),
    [](const testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

// ---- what the device offers ----

TEST(Fakecam, EnumeratesFormatsSizesAndIntervals) {
    Device d("/dev/video0,fmt=YUYV+MJPG,size=1280x720+640x480,fps=15");
    ASSERT_GE(d.fd, 0);
    v4l2_capability cap{};
    ASSERT_EQ(xioctl(d.fd, VIDIOC_QUERYCAP, &cap), 0);
    EXPECT_EQ(cap.device_caps, unsigned(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING));

    std::vector<uint32_t> formats;
    v4l2_fmtdesc fd{};
    fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Enumeration has no count: the index goes up until the ioctl fails, and the order found must
    // be the order in the device string.
    for (; xioctl(d.fd, VIDIOC_ENUM_FMT, &fd) == 0; fd.index++) {
        formats.push_back(fd.pixelformat);
        EXPECT_EQ(bool(fd.flags & V4L2_FMT_FLAG_COMPRESSED), fd.pixelformat == V4L2_PIX_FMT_MJPEG);
    }
    EXPECT_EQ(formats, (std::vector<uint32_t>{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}));

    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    v4l2_frmsizeenum fs{};
    fs.pixel_format = V4L2_PIX_FMT_MJPEG;
    for (; xioctl(d.fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; fs.index++) {
        EXPECT_EQ(fs.type, unsigned(V4L2_FRMSIZE_TYPE_DISCRETE));
        sizes.push_back({fs.discrete.width, fs.discrete.height});
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{1280, 720}, {640, 480}}));
    // Resets the index to 0 as well. Otherwise it would still stand past the last size, and EINVAL
    // would not prove that the unlisted RGB24 format is refused.
    fs = {};
    fs.pixel_format = V4L2_PIX_FMT_RGB24;
    EXPECT_EQ(xioctl(d.fd, VIDIOC_ENUM_FRAMESIZES, &fs), EINVAL);

    v4l2_frmivalenum iv{};
    iv.pixel_format = V4L2_PIX_FMT_YUYV;
    iv.width = 640;
    iv.height = 480;
    ASSERT_EQ(xioctl(d.fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv), 0);
    EXPECT_EQ(iv.discrete.numerator, 1u);
    EXPECT_EQ(iv.discrete.denominator, 15u);
    // One configured rate means one interval, 1/15 s, so the second index must already be past the
    // end.
    iv.index = 1;
    EXPECT_EQ(xioctl(d.fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv), EINVAL);
}

struct FormatCase {
    uint32_t asked;
    int askW, askH;
    uint32_t got;
    int w, h;
    uint32_t bytesperline;
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

// An odd size is moved to an offered one and not refused: 700x500 becomes 640x480, 1200x700
// becomes 1280x720, and requests beyond either end get the smallest or largest. BGR24 is not
// offered here, and RGB24 comes back in its place.
TEST_P(FormatTest, SetsTheNearestOfferedSize) {
    const FormatCase& c = GetParam();
    Device d("/dev/video0,fmt=RGB3+YUYV+NV12+MJPG,size=320x240+640x480+1280x720");
    ASSERT_EQ(d.setFormat(c.asked, c.askW, c.askH), 0);
    EXPECT_EQ(d.fmt.pixelformat, c.got);
    EXPECT_EQ(d.fmt.width, unsigned(c.w));
    EXPECT_EQ(d.fmt.height, unsigned(c.h));
    EXPECT_EQ(d.fmt.bytesperline, c.bytesperline);
    // Compressed frames vary in length, so their size is only bounded from below. NV12 adds half a
    // byte per pixel for chroma: 320 * 240 * 3 / 2 = 115200. Packed formats are stride times
    // height, such as 1920 * 480 = 921600.
    if (c.got == V4L2_PIX_FMT_MJPEG) EXPECT_GE(d.fmt.sizeimage, unsigned(c.w * c.h));
    else if (c.got == V4L2_PIX_FMT_NV12) EXPECT_EQ(d.fmt.sizeimage, unsigned(c.w * c.h * 3 / 2));
    else EXPECT_EQ(d.fmt.sizeimage, c.bytesperline * c.h);

    v4l2_format g{};
    g.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ASSERT_EQ(xioctl(d.fd, VIDIOC_G_FMT, &g), 0);
    EXPECT_EQ(g.fmt.pix.width, unsigned(c.w));
    EXPECT_EQ(g.fmt.pix.pixelformat, c.got);
}

INSTANTIATE_TEST_SUITE_P(Fakecam, FormatTest, testing::Values(
    FormatCase{V4L2_PIX_FMT_RGB24, 640, 480, V4L2_PIX_FMT_RGB24, 640, 480, 1920},
    FormatCase{V4L2_PIX_FMT_RGB24, 700, 500, V4L2_PIX_FMT_RGB24, 640, 480, 1920},
    FormatCase{V4L2_PIX_FMT_YUYV, 1200, 700, V4L2_PIX_FMT_YUYV, 1280, 720, 2560},
    FormatCase{V4L2_PIX_FMT_NV12, 100, 100, V4L2_PIX_FMT_NV12, 320, 240, 320},
    FormatCase{V4L2_PIX_FMT_MJPEG, 4000, 3000, V4L2_PIX_FMT_MJPEG, 1280, 720, 0},
    FormatCase{V4L2_PIX_FMT_BGR24, 640, 480, V4L2_PIX_FMT_RGB24, 640, 480, 1920}));

TEST(Fakecam, TryFormatChangesNothing) {
    Device d("/dev/video0,size=320x240+640x480");
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix = {};
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    f.fmt.pix.width = 640;
    f.fmt.pix.height = 480;
    ASSERT_EQ(xioctl(d.fd, VIDIOC_TRY_FMT, &f), 0);
    EXPECT_EQ(f.fmt.pix.width, 640u);
    ASSERT_EQ(xioctl(d.fd, VIDIOC_G_FMT, &f), 0);
    EXPECT_EQ(f.fmt.pix.width, 320u);  // still the first offered size
}

TEST(Fakecam, MetadataNodeOffersNoVideo) {
    Device d("/dev/video0,meta");
    v4l2_capability cap{};
    ASSERT_EQ(xioctl(d.fd, VIDIOC_QUERYCAP, &cap), 0);
    EXPECT_EQ(cap.device_caps, unsigned(V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
    // In V4L2, capabilities describes the whole physical device and device_caps the opened node. A
    // program that looks at the first alone would take this node for a camera.
    EXPECT_TRUE(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_TRUE(cap.capabilities & V4L2_CAP_DEVICE_CAPS);
    v4l2_fmtdesc fd{};
    fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(xioctl(d.fd, VIDIOC_ENUM_FMT, &fd), EINVAL);
    EXPECT_EQ(d.setFormat(V4L2_PIX_FMT_RGB24, 640, 480), EINVAL);
    EXPECT_EQ(d.request(2), EINVAL);
}

TEST(Fakecam, BusyDeviceRefusesToCapture) {
    Device d("/dev/video0,ebusy");
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(xioctl(d.fd, VIDIOC_G_FMT, &f), 0);
    EXPECT_EQ(d.setFormat(V4L2_PIX_FMT_RGB24, 640, 480), EBUSY);
    EXPECT_EQ(d.request(2), EBUSY);
    // A request for zero buffers releases them and claims nothing, so it succeeds even while
    // another user is supposed to hold the device.
    EXPECT_EQ(d.request(0), 0);
    EXPECT_EQ(d.streamon(), EBUSY);
}

TEST(Fakecam, NoBandwidthForListedFormats) {
    Device d("/dev/video0,fmt=YUYV+MJPG,nospc=YUYV");
    ASSERT_EQ(d.setFormat(V4L2_PIX_FMT_YUYV, 640, 480), 0);
    ASSERT_EQ(d.request(2), 0);
    EXPECT_EQ(d.streamon(), ENOSPC);
    // Buffers are released before the format changes, since a V4L2 device may refuse a new format
    // while buffers are allocated. The shortage shows up at STREAMON, not when the format is set.
    ASSERT_EQ(d.request(0), 0);
    ASSERT_EQ(d.setFormat(V4L2_PIX_FMT_MJPEG, 640, 480), 0);
    ASSERT_EQ(d.request(2), 0);
    EXPECT_EQ(d.streamon(), 0);
}

TEST(Fakecam, RequestClampsTheBufferCount) {
    Device d("/dev/video0");
    // Pairs of asked and granted: nonzero requests are held between 2 and 8, while 0 stays 0
    // because it means release.
    const std::pair<unsigned, unsigned> cases[] = {{1, 2}, {4, 4}, {20, 8}, {0, 0}};
    for (auto [asked, granted] : cases) {
        EXPECT_EQ(d.request(asked), 0);
        EXPECT_EQ(d.granted, granted) << "asked " << asked;
    }
}

// ---- streaming ----

TEST(Fakecam, StreamsTheCoordsPattern) {
    Device d("/dev/video0,fps=1");
    d.start();
    v4l2_buffer b;
    ASSERT_TRUE(d.next(&b));  // frame 0 is due at STREAMON
    EXPECT_EQ(b.sequence, 0u);
    EXPECT_EQ(b.bytesused, 640u * 480 * 3);
    EXPECT_FALSE(b.flags & V4L2_BUF_FLAG_ERROR);
    // Points beyond 255 exercise the high bits in blue: (256, 257) must read {0, 1, 5}, which a
    // pattern that merely wrapped would get wrong.
    const std::pair<int, int> points[] = {{0, 0}, {300, 200}, {639, 479}, {256, 257}};
    for (auto [c, r] : points) EXPECT_EQ(d.rgbAt(b, c, r, 640), coords(c, r, 0)) << c << "," << r;
    EXPECT_EQ(d.dqbuf(&b), EAGAIN);  // the next frame is a second away
}

TEST(Fakecam, FramesCarryTheirNumber) {
    Device d("/dev/video0,fps=60");
    d.start();
    for (int i = 0; i < 5; i++) {
        v4l2_buffer b;
        ASSERT_TRUE(d.next(&b));
        // Uses the sequence number the buffer carries and not the loop counter, so a skipped frame
        // on a slow machine does not fail the test.
        EXPECT_EQ(d.rgbAt(b, 10, 20, 640), coords(10, 20, b.sequence));
        ASSERT_EQ(d.queue(b.index), 0);
    }
}

TEST(Fakecam, NothingQueuedNothingReady) {
    Device d("/dev/video0,fps=60");
    d.start();
    v4l2_buffer b;
    // Takes every buffer and gives none back, so the device has nowhere to put a frame. The 100 ms
    // wait below spans about six frame periods at 60 fps.
    for (unsigned i = 0; i < d.granted; i++) ASSERT_TRUE(d.next(&b));
    EXPECT_EQ(d.dqbuf(&b), EAGAIN);
    pollfd p{d.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0);
}

TEST(Fakecam, BlockingDequeueWaitsForTheFrame) {
    // Opened without O_NONBLOCK: the first frame is due at once, but the second dequeue has to
    // sleep for about 50 ms instead of returning EAGAIN.
    Device d("/dev/video0,fps=20", "/dev/video0", O_RDWR);
    d.start();
    v4l2_buffer b;
    ASSERT_EQ(d.dqbuf(&b), 0);
    ASSERT_EQ(d.dqbuf(&b), 0);
    EXPECT_EQ(b.sequence, 1u);
}

TEST(Fakecam, SelectSeesAFrame) {
    Device d("/dev/video0");
    d.start();
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(d.fd, &rd);
    timeval tv{kFrameTimeoutMs / 1000, 0};
    EXPECT_EQ(select(d.fd + 1, &rd, nullptr, nullptr, &tv), 1);
    EXPECT_TRUE(FD_ISSET(d.fd, &rd));
}

TEST(Fakecam, StalledCameraSendsNothing) {
    Device d("/dev/video0,stall=0:600");
    d.start();
    pollfd p{d.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0);
}

TEST(Fakecam, LyingCameraSendsAnotherSize) {
    Device d("/dev/video0,lie=320x240");
    d.start();
    EXPECT_EQ(d.fmt.width, 640u);
    v4l2_buffer b;
    ASSERT_TRUE(d.next(&b));
    EXPECT_EQ(b.bytesused, 320u * 240 * 3);
    // The frame must be read with 320 pixels per row, although the agreed format still says 640.
    EXPECT_EQ(d.rgbAt(b, 319, 239, 320), coords(319, 239, 0));
}

TEST(Fakecam, MjpegFramesDecodeToTheGradient) {
    Device d("/dev/video0,fmt=MJPG,pattern=gradient,size=320x240");
    d.start(V4L2_PIX_FMT_MJPEG, 320, 240);
    v4l2_buffer b;
    ASSERT_TRUE(d.next(&b));
    std::vector<unsigned char> rgb(320 * 240 * 3);
    tjhandle tj = tjInitDecompress();
    // A pitch of 0 asks TurboJPEG for tightly packed rows, here 320 * 3 = 960 bytes, which the
    // pixel index below depends on.
    ASSERT_EQ(tjDecompress2(tj, d.data(b), b.bytesused, rgb.data(), 320, 0, 240, TJPF_RGB, 0), 0)
        << tjGetErrorStr2(tj);
    tjDestroy(tj);
    const std::pair<int, int> points[] = {{0, 0}, {160, 120}, {319, 239}};
    for (auto [c, r] : points) {
        const unsigned char* p = &rgb[(r * 320 + c) * 3];
        // Red rises from 0 to 255 across the columns and green down the rows; column 160 gives 160
        // * 255 / 319 = 127. Blue goes up by 8 a frame and wraps after 32. The tolerance of 12
        // allows for JPEG loss.
        EXPECT_NEAR(p[0], c * 255 / 319, 12) << c << "," << r;
        EXPECT_NEAR(p[1], r * 255 / 239, 12) << c << "," << r;
        EXPECT_NEAR(p[2], int(b.sequence * 8 & 255), 12) << c << "," << r;
    }
}

// Frame faults: which frames (by sequence number) show the fault, and how.
struct FaultCase {
    const char* name;
    const char* devices;
    std::function<void(const Device&, const v4l2_buffer&)> check;
};

// Counts frames from one while sequence numbers start at zero: with k = 3 the hits are sequences
// 2, 5, 8. k must not be zero.
bool kth(int k, uint32_t seq) { return (seq + 1) % k == 0; }
constexpr uint32_t kRgbSize = 640 * 480 * 3;

// Samples one pixel every 40 in both directions, 12 rows by 16 columns, and demands that all 192
// match. Needs an RGB24 frame of 640x480.
bool looksLikePattern(const Device& d, const v4l2_buffer& b) {
    int same = 0;
    for (int r = 0; r < 480; r += 40)
        for (int c = 0; c < 640; c += 40) same += d.rgbAt(b, c, r, 640) == coords(c, r, b.sequence);
    return same == 12 * 16;
}

class FaultTest : public testing::TestWithParam<FaultCase> {};

// Six frames let both k = 2 and k = 3 show faulty and intact frames. The check runs before the
// buffer is queued again, as the device may overwrite it afterwards.
TEST_P(FaultTest, MarksEveryKthFrame) {
    Device d(GetParam().devices);
    d.start();
    for (int i = 0; i < 6; i++) {
        v4l2_buffer b;
        ASSERT_TRUE(d.next(&b));
        SCOPED_TRACE("frame " + std::to_string(b.sequence));
        GetParam().check(d, b);
        ASSERT_EQ(d.queue(b.index), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fakecam, FaultTest, testing::Values(
    FaultCase{"errflag", "/dev/video0,fps=60,errflag=3", [](const Device&, const v4l2_buffer& b) {
        EXPECT_EQ(bool(b.flags & V4L2_BUF_FLAG_ERROR), kth(3, b.sequence));
    }},
    FaultCase{"truncate", "/dev/video0,fps=60,truncate=2", [](const Device&, const v4l2_buffer& b) {
        EXPECT_EQ(b.bytesused, kth(2, b.sequence) ? kRgbSize / 2 : kRgbSize);
    }},
    FaultCase{"corrupt", "/dev/video0,fps=60,corrupt=2", [](const Device& d, const v4l2_buffer& b) {
        // Compared both ways: a damaged frame must differ in at least one sample, and the frames
        // between must be intact.
        EXPECT_EQ(looksLikePattern(d, b), !kth(2, b.sequence));
    }},
    FaultCase{"bytesusedZero", "/dev/video0,fps=60,bytesused=0", [](const Device&, const v4l2_buffer& b) {
        EXPECT_EQ(b.bytesused, 0u);
    }},
    FaultCase{"bytesusedHuge", "/dev/video0,fps=60,bytesused=huge", [](const Device&, const v4l2_buffer& b) {
        EXPECT_GT(b.bytesused, b.length);
    }},
    FaultCase{"corruptMjpeg", "/dev/video0,fps=60,fmt=MJPG,corrupt=2", [](const Device& d, const v4l2_buffer& b) {
        // start() asks for RGB24, but this device lists MJPG alone and delivers that. Parsing the
        // header is enough to tell a damaged frame; the values it returns are not used.
        tjhandle tj = tjInitDecompress();
        int w, h, sub, cs;
        bool decodes = tjDecompressHeader3(tj, d.data(b), b.bytesused, &w, &h, &sub, &cs) == 0;
        tjDestroy(tj);
        EXPECT_EQ(decodes, !kth(2, b.sequence));
    }}),
    [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST(Fakecam, UnpluggedDeviceIsGone) {
    Device d("/dev/video0,fps=60,unplug=2");
    d.start();
    v4l2_buffer b;
    ASSERT_TRUE(d.next(&b));
    ASSERT_EQ(d.queue(b.index), 0);
    ASSERT_TRUE(d.next(&b));
    // Two frames have been dequeued, so the device is gone from here on and calls on the open
    // descriptor report ENODEV.
    EXPECT_EQ(d.queue(b.index), ENODEV);
    v4l2_capability cap;
    EXPECT_EQ(xioctl(d.fd, VIDIOC_QUERYCAP, &cap), ENODEV);
    pollfd p{d.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 1);
    // poll() reports POLLERR and POLLHUP without being asked for them, so requesting POLLIN is
    // enough to notice the loss.
    EXPECT_TRUE(p.revents & POLLERR);
    EXPECT_TRUE(p.revents & POLLHUP);
    EXPECT_EQ(d.rgbAt(b, 5, 6, 640), coords(5, 6, b.sequence));  // the mapping stays valid
    Device again("/dev/video0,fps=60,unplug=2");
    EXPECT_EQ(again.openErrno, ENOENT);
}

TEST(Fakecam, StatsCountFrames) {
    char path[] = "/tmp/fakecam-stats-XXXXXX";
    int tmp = mkstemp(path);
    ASSERT_GE(tmp, 0);
    close(tmp);
    // Set before the device opens; the inner block then closes the device, so the counts are read
    // after its life has ended.
    setenv("FAKECAM_STATS", path, 1);
    {
        Device d("/dev/video0,fps=60");
        d.start();
        for (int i = 0; i < 3; i++) {
            v4l2_buffer b;
            ASSERT_TRUE(d.next(&b));
            ASSERT_EQ(d.queue(b.index), 0);
        }
    }
    unsetenv("FAKECAM_STATS");
    long dequeued = -1, generated = -1, dropped = -1;
    FILE* f = fopen(path, "r");
    ASSERT_TRUE(f);
    ASSERT_EQ(fscanf(f, "dequeued=%ld generated=%ld dropped=%ld", &dequeued, &generated, &dropped), 3);
    fclose(f);
    unlink(path);
    EXPECT_EQ(dequeued, 3);
    // Not an equality: frames may have been generated into buffers that the test never dequeued.
    EXPECT_GE(generated, dequeued + dropped);
    EXPECT_GE(dropped, 0);
}

TEST(Fakecam, RealDescriptorsPassThrough) {
    Device d("/dev/video0");
    d.start();
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    ASSERT_EQ(write(pipefd[1], "x", 1), 1);
    int queued = -1;
    EXPECT_EQ(ioctl(pipefd[0], FIONREAD, &queued), 0);
    EXPECT_EQ(queued, 1);
    void* anon = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anon, MAP_FAILED);
    EXPECT_EQ(munmap(anon, 4096), 0);
    pollfd p[2] = {{pipefd[0], POLLIN, 0}, {d.fd, POLLIN, 0}};  // a real and a fake one at once
    // The pipe already holds a byte, so at least one descriptor is ready. The camera may or may
    // not have a frame yet, hence no exact count and no check of its entry.
    ASSERT_GE(poll(p, 2, kFrameTimeoutMs), 1);
    EXPECT_TRUE(p[0].revents & POLLIN);
    close(pipefd[0]);
    close(pipefd[1]);
}

}  // namespace
