// tkV4l2Camera: open, init, start, grab, stop, uninit and close of a V4L2
// capture device, in the shape of the kernel's capture example. Relies on the
// V4L2 ioctls (QUERYCAP, ENUM_FMT, ENUM_FRAMESIZES, S_FMT, G_PARM/S_PARM,
// REQBUFS, QUERYBUF, QBUF, DQBUF, STREAMON/OFF), mmap and poll.
#include "tkV4l2Camera.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int kMaxDevices = 64;     // /dev/video0 .. /dev/video63
// Only a request: the driver may grant another number, and init accepts what it gives as long as
// there are at least two.
constexpr unsigned kBufferCount = 4;
constexpr unsigned kAskedFps = 30;
constexpr int kMaxDequeues = 64;    // per grab, against a driver that never runs dry

// Faults reported once per opened camera.
enum : unsigned {
    // Each fault is one bit of reported_, so sayOnce can test and set them independently. open
    // clears them all when it takes a new device.
    kErrorFlag = 1u << 0,
    kBadBytesused = 1u << 1,
    kTooShort = 1u << 2,
    kCorrupt = 1u << 3,
    kWrongSize = 1u << 4,
    kDequeue = 1u << 5,
    kQueue = 1u << 6,
    kBadIndex = 1u << 7,
};

// ioctl, retried when a signal interrupts it.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// A fourcc packs four characters with the first in the lowest byte, so shifting by 0, 8, 16 and 24
// gives them in reading order, as in "YUYV". A zero byte among them ends the name early.
std::string fourccName(uint32_t f) {
    char s[5] = {char(f & 0xff), char(f >> 8 & 0xff), char(f >> 16 & 0xff), char(f >> 24 & 0xff), 0};
    return s;
}

// Cheapest to convert first.
int conversionCost(uint32_t f) {
    // Used by chooseModes as the last tie-break between modes of the same tier and area. Plain
    // JPEG is supported too and falls to the default, just behind MJPEG.
    switch (f) {
    case V4L2_PIX_FMT_RGB24: return 0;
    case V4L2_PIX_FMT_BGR24: return 1;
    case V4L2_PIX_FMT_YUYV: return 2;
    case V4L2_PIX_FMT_NV12: return 3;
    case V4L2_PIX_FMT_YUV420: return 4;
    case V4L2_PIX_FMT_MJPEG: return 5;
    default: return 6;
    }
}

// A frame size from a stepwise or continuous range: the requested one, brought
// into the range and onto its steps.
int fitToRange(int want, uint32_t lo, uint32_t hi, uint32_t step) {
    // Steps count from lo, not from zero, and round down: want 650 in 160..1280 with step 16 gives
    // 160 + 490 / 16 * 16 = 640. The result can thus be slightly smaller than the request, which
    // chooseModes then ranks as not covering it. A step of 0 or 1 leaves the clamped value alone
    // and avoids dividing by zero.
    int64_t v = std::clamp<int64_t>(want, lo, hi);
    if (step > 1) v = lo + (v - lo) / step * step;
    return int(v);
}

}  // namespace

// ---- messages -------------------------------------------------------------

static void vsay(const char* format, va_list args) {
    std::fputs("[camera] ", stdout);
    std::vprintf(format, args);
    std::fputc('\n', stdout);
    // Flushed per message so that it shows at once even when standard output is a pipe or a file.
    std::fflush(stdout);
}

void tkV4l2Camera::say(const char* format, ...) const {
    if (!verbose_) return;
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
}

// The bit is set only when the message is really printed; while not verbose, nothing is recorded,
// so a fault can still be reported after verbose is switched on.
void tkV4l2Camera::sayOnce(unsigned fault, const char* format, ...) {
    if (!verbose_ || (reported_ & fault)) return;
    reported_ |= fault;
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
}

// A failed call on a device, in words a user can act on.
void tkV4l2Camera::sayFailed(const std::string& path, const char* doing, int err) const {
    // The caller passes the error number in, saved where needed, because errno may be overwritten
    // by the calls made between the failure and this message.
    const char* reason = std::strerror(err);
    if (err == EACCES || err == EPERM)
        say("%s: permission denied (%s); the user may need to be in the 'video' group", path.c_str(),
            reason);
    else if (err == EBUSY)
        say("%s: device busy (%s): another program is using it", path.c_str(), reason);
    else
        say("%s: cannot %s (%s)", path.c_str(), doing, reason);
}

// ---- finding a camera -----------------------------------------------------

bool tkV4l2Camera::openFirst(int width, int height) {
    // Releases whatever an earlier call opened, so that opening again neither leaks the old device
    // nor finds it busy.
    shutdown();
    bool anyNode = false;
    for (int i = 0; i < kMaxDevices; ++i) {
        bool existed = false;
        if (tryDevice("/dev/video" + std::to_string(i), width, height, &existed)) return true;
        // A missing number does not end the search, since device numbers can have gaps. anyNode
        // only decides which of the two closing messages fits.
        anyNode = anyNode || existed;
    }
    if (anyNode)
        say("no camera could be used (see above why); going on without camera");
    else
        say("no camera found: there is no /dev/video device (is a camera plugged in?); "
            "going on without camera");
    return false;
}

// Runs open, chooseModes, then init and start for each mode until one streams. Step::next moves on
// to another mode, Step::giveUp abandons the device. On true the device is left open and
// streaming; on false everything taken here has been released.
bool tkV4l2Camera::tryDevice(const std::string& path, int width, int height, bool* existed) {
    if (!open(path, existed)) return false;
    std::vector<Mode> modes = chooseModes(width, height);
    if (modes.empty()) say("%s: offers no pixel format this program can convert", path_.c_str());

    // After ENOSPC only lighter modes are tried: MJPEG, or a smaller size.
    int64_t rawBelow = INT64_MAX, jpegBelow = INT64_MAX;
    for (const Mode& m : modes) {
        const int64_t area = int64_t(m.width) * m.height;
        const bool jpeg = tkPixelConverter::isCompressed(m.fourcc);
        // The limits are pixel counts, exclusive, and kept apart for raw and JPEG because a JPEG
        // stream of the same size needs far less bandwidth.
        if (area >= (jpeg ? jpegBelow : rawBelow)) continue;
        Step step = init(m, width, height);
        if (step == Step::ok) {
            step = start();
            if (step == Step::ok) return true;
            // Buffers must go before the next mode is tried: a driver refuses to change format
            // while buffers are allocated.
            uninit();
            // Only a bandwidth failure from start tightens the limits; a mode that init refused
            // says nothing about bandwidth. If YUYV 1280x720 fails, rawBelow becomes 921600 and
            // jpegBelow 921601, so raw modes of that area are skipped while MJPEG at 1280x720 is
            // still tried. If that fails too, jpegBelow drops to 921600.
            if (step == Step::next) {
                rawBelow = std::min(rawBelow, area);
                jpegBelow = std::min(jpegBelow, jpeg ? area : area + 1);
            }
        }
        if (step == Step::giveUp) break;
    }
    // Also reached when lost() has already closed the device during start; close then does
    // nothing.
    close();
    return false;
}

bool tkV4l2Camera::open(const std::string& path, bool* existed) {
    // O_NONBLOCK is what lets grab empty the queue without waiting: VIDIOC_DQBUF then fails with
    // EAGAIN when no frame is ready. O_CLOEXEC keeps child processes from holding the camera open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int err = errno;
    *existed = fd >= 0 || (err != ENOENT && err != ENODEV && err != ENXIO);
    // No node, or a node with no device behind it, is passed over silently; other failures, such
    // as denied permission, count as an existing device and are explained.
    if (!*existed) return false;
    say("trying %s", path.c_str());
    if (fd < 0) {
        sayFailed(path, "open it", err);
        return false;
    }
    // From here the descriptor belongs to the object, so each failure below has to call close
    // before returning.
    fd_ = fd;
    path_ = path;
    reported_ = 0;

    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (xioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0) {
        say("%s: not a V4L2 device (%s)", path_.c_str(), std::strerror(errno));
        close();
        return false;
    }
    // What this node can do; capabilities alone describes the whole device.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
        say("%s: skipped: it does not capture video (a metadata or output node)", path_.c_str());
        close();
        return false;
    }
    if (!(caps & V4L2_CAP_STREAMING)) {
        say("%s: skipped: it offers no streaming capture", path_.c_str());
        close();
        return false;
    }
    // The precisions match the sizes of the fixed arrays card (32) and driver (16), so printing
    // stops at their end even without a terminating zero.
    say("%s: \"%.32s\" (driver %.16s)", path_.c_str(), (const char*)cap.card, (const char*)cap.driver);
    return true;
}

// Format choice. The camera's uncompressed formats at the requested size when
// it offers them, cheapest to convert first (RGB24, BGR24, YUYV, NV12, YU12);
// otherwise MJPEG at that size; otherwise the closest size in an uncompressed
// format (the smallest size that covers the request, else the largest one),
// else in MJPEG, where what it delivers is centre-cropped and scaled. The list
// comes back in that order of preference: the first mode that the driver
// accepts and streams wins.
std::vector<tkV4l2Camera::Mode> tkV4l2Camera::chooseModes(int width, int height) {
    std::vector<Mode> modes;
    // The loop normally ends when the driver reports no further format; the bounds here and on the
    // sizes below stop one that never does.
    for (uint32_t f = 0; f < 64; ++f) {
        v4l2_fmtdesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.index = f;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_ENUM_FMT, &desc) < 0) break;
        if (!tkPixelConverter::supports(desc.pixelformat)) continue;
        bool listed = false;
        for (uint32_t s = 0; s < 256; ++s) {
            v4l2_frmsizeenum size;
            std::memset(&size, 0, sizeof size);
            size.index = s;
            size.pixel_format = desc.pixelformat;
            if (xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            listed = true;
            // Discrete sizes come one per index, so the loop goes on. A stepwise or continuous
            // range is a single entry describing all sizes, so one fitted mode is added and the
            // loop ends.
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                modes.push_back({desc.pixelformat, int(size.discrete.width), int(size.discrete.height)});
                continue;
            }
            const v4l2_frmsize_stepwise& r = size.stepwise;
            modes.push_back({desc.pixelformat, fitToRange(width, r.min_width, r.max_width, r.step_width),
                             fitToRange(height, r.min_height, r.max_height, r.step_height)});
            break;
        }
        // Sizes not listed: ask for the requested one and believe the driver.
        if (!listed) modes.push_back({desc.pixelformat, width, height});
    }

    // Ranks compare field by field, lowest first. For a 640x480 request, raw 800x600 gives (2, 0,
    // 480000) and beats 1280x720 with (2, 0, 921600); both beat 352x288 with (2, 1, -101376),
    // which beats 320x240 with (2, 1, -76800). The negated area puts the largest first among sizes
    // that are too small.
    auto rank = [&](const Mode& m) {
        const bool exact = m.width == width && m.height == height;
        const bool jpeg = tkPixelConverter::isCompressed(m.fourcc);
        const bool covers = m.width >= width && m.height >= height;
        const int64_t area = int64_t(m.width) * m.height;
        // Tier comes before coverage, so an uncompressed mode of another size ranks ahead of MJPEG
        // of another size even when only the MJPEG one covers the request.
        const int tier = exact ? (jpeg ? 1 : 0) : (jpeg ? 3 : 2);
        return std::make_tuple(tier, covers ? 0 : 1, covers ? area : -area, conversionCost(m.fourcc));
    };
    // Stable, so modes of equal rank keep the order in which the driver listed them.
    std::stable_sort(modes.begin(), modes.end(),
                     [&](const Mode& a, const Mode& b) { return rank(a) < rank(b); });
    return modes;
}

// ---- set-up ---------------------------------------------------------------

tkV4l2Camera::Step tkV4l2Camera::init(const Mode& mode, int width, int height) {
    // Negotiates one mode, readies the converter, then maps the buffers. Step::next is returned
    // only before any buffer exists, so the next mode can follow directly; later failures undo the
    // buffers themselves and give up the device.
    const char* dev = path_.c_str();
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = uint32_t(mode.width);
    fmt.fmt.pix.height = uint32_t(mode.height);
    fmt.fmt.pix.pixelformat = mode.fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) {
        const int err = errno;
        // Busy means that someone else holds the device, so the other modes would fail the same
        // way.
        if (err == EBUSY) {
            sayFailed(path_, "set the format", err);
            return Step::giveUp;
        }
        say("%s: format %s %dx%d refused (%s)", dev, fourccName(mode.fourcc).c_str(), mode.width,
            mode.height, std::strerror(err));
        return err == ENODEV ? Step::giveUp : Step::next;
    }

    // The driver may have changed size and format: what it says is what comes.
    const v4l2_pix_format& pix = fmt.fmt.pix;
    got_ = Mode{pix.pixelformat, int(pix.width), int(pix.height)};
    outWidth_ = width;
    outHeight_ = height;
    say("%s: asked %s %dx%d, got %s %ux%u", dev, fourccName(mode.fourcc).c_str(), mode.width,
        mode.height, fourccName(pix.pixelformat).c_str(), pix.width, pix.height);
    // The converter checks the driver's answer, not the request, because the driver may have
    // substituted a format or row length that cannot be handled. Its working memory is allocated
    // here, before capture begins.
    if (pix.width > INT_MAX || pix.height > INT_MAX ||
        !converter_.init(pix.pixelformat, int(pix.width), int(pix.height), pix.bytesperline, width,
                         height)) {
        say("%s: cannot convert %s %ux%u with %u bytes per line", dev,
            fourccName(pix.pixelformat).c_str(), pix.width, pix.height, pix.bytesperline);
        return Step::next;
    }

    v4l2_streamparm parm;
    std::memset(&parm, 0, sizeof parm);
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The frame rate is optional: a driver without G_PARM or without a settable rate is used as it
    // is.
    if (xioctl(fd_, VIDIOC_G_PARM, &parm) == 0) {
        if (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) {
            parm.parm.capture.timeperframe = {1, kAskedFps};
            xioctl(fd_, VIDIOC_S_PARM, &parm);  // on failure the rate stays as it was
        }
        // timeperframe is seconds per frame, so the rate is its inverse: 1/30 is 30 fps, 2/15 is
        // 7.5 fps. A zero numerator means that no rate is known and would divide by zero.
        const v4l2_fract& t = parm.parm.capture.timeperframe;
        if (t.numerator)
            say("%s: asked %u fps, got %.3g fps", dev, kAskedFps, double(t.denominator) / t.numerator);
    }

    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0) {
        sayFailed(path_, "get capture buffers", errno);
        return Step::giveUp;
    }
    // REQBUFS has written the granted count back into req. All slots start as MAP_FAILED so that
    // uninit, after a failure half-way, unmaps only what was mapped: if buffer 2 fails, buffers 0
    // and 1 are released.
    buffers_.assign(req.count, Buffer{MAP_FAILED, 0});
    // grab holds one buffer while converting it, so with a single one the driver would have
    // nothing to fill meanwhile.
    if (req.count < 2) {
        say("%s: the driver gave %u capture buffer(s); at least 2 are needed", dev, req.count);
        uninit();
        return Step::giveUp;
    }
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) {
            say("%s: cannot query capture buffer %u (%s)", dev, i, std::strerror(errno));
            uninit();
            return Step::giveUp;
        }
        // The offset comes from QUERYBUF and identifies the buffer to mmap. MAP_SHARED makes the
        // program see the memory that the driver fills.
        void* p = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
        if (p == MAP_FAILED) {
            say("%s: cannot map capture buffer %u (%s)", dev, i, std::strerror(errno));
            uninit();
            return Step::giveUp;
        }
        // The length is kept for munmap and for checking bytesused in grab.
        buffers_[i] = Buffer{p, buf.length};
    }
    return Step::ok;
}

// All buffers are queued before STREAMON so that the driver has somewhere to put the first frames.
// On failure the buffers stay allocated; tryDevice calls uninit for that.
tkV4l2Camera::Step tkV4l2Camera::start() {
    for (uint32_t i = 0; i < buffers_.size(); ++i)
        if (!queue(i)) return Step::giveUp;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
        const int err = errno;
        if (err == ENOSPC) {
            say("%s: not enough USB bandwidth for this mode (%s); trying a lighter one", path_.c_str(),
                std::strerror(err));
            return Step::next;
        }
        sayFailed(path_, "start capture", err);
        return Step::giveUp;
    }
    // Set only once capture really runs: grab and stop do nothing while it is false.
    streaming_ = true;
    const bool scaled = got_.width != outWidth_ || got_.height != outHeight_;
    say("%s: set up: %s %dx%d into %dx%d RGB%s, %zu buffers", path_.c_str(),
        fourccName(got_.fourcc).c_str(), got_.width, got_.height, outWidth_, outHeight_,
        scaled ? " (centre-cropped and scaled)" : "", buffers_.size());
    return Step::ok;
}

// ---- capture --------------------------------------------------------------

bool tkV4l2Camera::queue(uint32_t index) {
    // Gives buffer index to the driver, which may write to it from then on. After false, callers
    // must not touch buffers_ without care: on ENODEV lost() has unmapped and cleared them and
    // closed the device.
    v4l2_buffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = index;
    if (xioctl(fd_, VIDIOC_QBUF, &buf) == 0) return true;
    if (errno == ENODEV)
        lost("it refuses buffers");
    else
        sayOnce(kQueue, "%s: cannot hand a buffer back to the driver (%s)", path_.c_str(),
                std::strerror(errno));
    return false;
}

tkV4l2Camera::Grab tkV4l2Camera::grab(uint8_t* dstRGB) {
    // Covers a camera that never started, one that was stopped and one that was lost, so callers
    // may go on grabbing after an error.
    if (!streaming_) return Grab::noFrame;

    // A timeout of 0 returns at once. The poll only looks for error conditions; whether a frame is
    // ready is left to DQBUF below.
    pollfd pfd = {fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        lost("it reports an error");
        return Grab::error;
    }

    // Keep only the newest filled buffer; older ones go back unconverted.
    v4l2_buffer newest;
    bool have = false, failed = false;
    // With buffers 0, 1 and 2 filled, 0 is requeued when 1 arrives and 1 when 2 arrives, leaving 2
    // to convert. As requeued buffers can fill again during the loop, the count is bounded.
    for (int n = 0; n < kMaxDequeues; ++n) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
            if (errno == EAGAIN) break;
            if (errno == ENODEV) {
                lost("it is gone");
                return Grab::error;
            }
            sayOnce(kDequeue, "%s: cannot take a frame (%s)", path_.c_str(), std::strerror(errno));
            // Matters only if nothing was taken before the failure; a frame already in newest is
            // still converted.
            failed = true;
            break;
        }
        // Checked before the index is used on buffers_, here or after the loop.
        if (buf.index >= buffers_.size()) {
            sayOnce(kBadIndex, "%s: the driver returned an unknown buffer %u", path_.c_str(), buf.index);
            continue;
        }
        // The older buffer goes back before newest is overwritten, which would lose its index. A
        // failure ends the grab, since lost() may have unmapped the memory that buf refers to.
        if (have && !queue(newest.index)) return Grab::error;
        newest = buf;
        have = true;
    }
    if (!have) return failed ? Grab::error : Grab::noFrame;

    const Buffer& mem = buffers_[newest.index];
    // Dropped frames keep this value: they count as no new frame, not as an error, and capture
    // goes on.
    Grab result = Grab::noFrame;
    if (newest.flags & V4L2_BUF_FLAG_ERROR) {
        sayOnce(kErrorFlag, "%s: dropped a frame that the driver marked as damaged "
                "(further ones not reported)", path_.c_str());
    } else if (newest.bytesused == 0 || newest.bytesused > mem.length) {
        sayOnce(kBadBytesused, "%s: dropped a frame claiming %u bytes in a %zu-byte buffer "
                "(further ones not reported)", path_.c_str(), newest.bytesused, mem.length);
    } else {
        // Reads straight from the mapped buffer, so it has to finish before the buffer is queued
        // again below. bytesused has been checked against the mapped length, which bounds what the
        // converter may read.
        switch (converter_.convert(static_cast<const uint8_t*>(mem.start), newest.bytesused, dstRGB)) {
        case tkConvertResult::ok:
            result = Grab::frame;
            break;
        case tkConvertResult::tooShort:
            sayOnce(kTooShort, "%s: dropped a short frame (%u bytes, %zu needed; further ones not "
                    "reported)", path_.c_str(), newest.bytesused, converter_.frameBytes());
            break;
        case tkConvertResult::corrupt:
            sayOnce(kCorrupt, "%s: dropped a frame that does not decode as JPEG (further ones not "
                    "reported)", path_.c_str());
            break;
        case tkConvertResult::wrongSize:
            sayOnce(kWrongSize, "%s: dropped a JPEG frame of another size than negotiated (further "
                    "ones not reported)", path_.c_str());
            break;
        }
    }
    // Reached for dropped frames as well as converted ones; a buffer kept back here would leave
    // the driver one fewer to fill. The result stands even if queueing fails, because dstRGB
    // already holds the picture.
    queue(newest.index);  // if the device is gone now, lost() has released it
    return result;
}

// The device vanished: say so once, release everything now, deliver no more.
void tkV4l2Camera::lost(const char* why) {
    say("%s: device lost (%s; unplugged?): no more frames from this camera", path_.c_str(), why);
    streaming_ = false;  // STREAMOFF and REQBUFS would only fail now
    // The mappings are the program's own and have to be undone even though the device is gone.
    // With buffers_ empty and streaming_ false, a later shutdown finds nothing left to do.
    for (const Buffer& b : buffers_)
        if (b.start != MAP_FAILED) ::munmap(b.start, b.length);
    buffers_.clear();
    close();
}

// ---- tear-down ------------------------------------------------------------

void tkV4l2Camera::stop() {
    // Ends streaming but leaves the buffers mapped and the device open; uninit and close follow
    // for those.
    if (!streaming_) return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
}

void tkV4l2Camera::uninit() {
    // Nothing to do when init got no buffers or lost() has already released them.
    if (fd_ < 0 || buffers_.empty()) return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);  // hands back buffers queued before a failed STREAMON
    for (const Buffer& b : buffers_)
        if (b.start != MAP_FAILED) ::munmap(b.start, b.length);
    // Unmapped before the REQBUFS below, because a driver may refuse to free buffers that are
    // still mapped.
    buffers_.clear();
    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    xioctl(fd_, VIDIOC_REQBUFS, &req);  // count 0 frees them
}

void tkV4l2Camera::close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the device as closed, so a second call cannot close a descriptor number that has since
    // been reused for something else.
    fd_ = -1;
}

// The order matters: stop and uninit need the open descriptor for their ioctls, so close comes
// last. Each step checks its own state, so this also works after a failed open or a lost device.
void tkV4l2Camera::shutdown() {
    stop();
    uninit();
    close();
}
