// Camera conversion of one 640x480 frame to RGB, per format (YUYV, NV12, I420,
// RGB24, BGR24, MJPEG): the camera backend's tkPixelConverter side by side with
// the bare libyuv / TurboJPEG call it wraps and with libv4lconvert on the same
// frame. libv4lconvert gets a stub device (v4lconvert_create_with_dev_ops) that
// offers just that format, so no camera is needed. Relies on Google Benchmark,
// libyuv, TurboJPEG and libv4lconvert.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <libyuv.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "v4l2/tkPixelConvert.h"

namespace {

// Registers, for each pixel format, three benchmarks that differ only in who does the conversion.
// Each one has makeFrame build its input and allocates a 921600-byte RGB output before the timed
// loop, so the loop holds little but the conversion itself. The libv4lconvert run also goes
// through stubFourcc, which it sets before creating the converter and which stubIoctl reads back
// as the device's one format. Registration happens during static initialisation, driven by the
// kFormats table.
constexpr int W = 640, H = 480;

// One frame in the given fourcc, made from a smooth RGB picture.
std::vector<uint8_t> makeFrame(uint32_t fourcc) {
    std::vector<uint8_t> argb(size_t(W) * H * 4);
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            uint8_t* p = &argb[4 * (size_t(r) * W + c)];  // B, G, R, A in memory
            // Each channel is scaled to stay within a byte: blue peaks at (479 + 639) / 5 = 223,
            // while green and red run from 0 to exactly 255 at the last row and column.
            p[0] = uint8_t((r + c) / 5), p[1] = uint8_t(r * 255 / (H - 1)), p[2] = uint8_t(c * 255 / (W - 1)), p[3] = 255;
        }
    std::vector<uint8_t> f;
    // A fourcc without a case leaves the frame empty, so a format added to kFormats needs a case
    // here and in Bare::convert too.
    switch (fourcc) {
        case V4L2_PIX_FMT_RGB24:  // R, G, B in memory: libyuv's RAW
            f.resize(size_t(W) * H * 3);
            libyuv::ARGBToRAW(argb.data(), W * 4, f.data(), W * 3, W, H);
            break;
        case V4L2_PIX_FMT_BGR24:  // B, G, R in memory: libyuv's RGB24
            f.resize(size_t(W) * H * 3);
            libyuv::ARGBToRGB24(argb.data(), W * 4, f.data(), W * 3, W, H);
            break;
        case V4L2_PIX_FMT_YUYV:
            f.resize(size_t(W) * H * 2);
            libyuv::ARGBToYUY2(argb.data(), W * 4, f.data(), W * 2, W, H);
            break;
        case V4L2_PIX_FMT_NV12:
            f.resize(size_t(W) * H * 3 / 2);
            // Luma fills the first 307200 bytes. The interleaved chroma follows with a stride of
            // W, since 320 pairs of two bytes make a 640-byte row, over 240 rows.
            libyuv::ARGBToNV12(argb.data(), W * 4, f.data(), W, f.data() + W * H, W, W, H);
            break;
        case V4L2_PIX_FMT_YUV420:
            f.resize(size_t(W) * H * 3 / 2);
            // The planes lie back to back: Y at 0, U at 307200 and V at 307200 * 5 / 4 = 384000,
            // each chroma plane taking 320 * 240 = 76800 bytes and the last ending at 460800.
            libyuv::ARGBToI420(argb.data(), W * 4, f.data(), W, f.data() + W * H, W / 2,
                               f.data() + W * H * 5 / 4, W / 2, W, H);
            break;
        case V4L2_PIX_FMT_MJPEG: {  // 4:2:2, as UVC cameras send it
            tjhandle tj = tjInitCompress();
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            // With a null buffer and size 0, TurboJPEG allocates the output itself, so it must be
            // released with tjFree once its bytes are copied into the vector.
            tjCompress2(tj, argb.data(), W, W * 4, H, TJPF_BGRX, &jpeg, &size, TJSAMP_422, 90, 0);
            f.assign(jpeg, jpeg + size);
            tjFree(jpeg);
            tjDestroy(tj);
            break;
        }
    }
    return f;
}

// The library call each format comes down to, writing R, G, B bytes. libyuv has
// no one-step YUY2 to RAW, so YUYV takes its two steps through ARGB.
struct Bare {
    // The scratch picture and the decompressor live as long as the object, so neither is set up
    // again for each frame.
    std::vector<uint8_t> argb = std::vector<uint8_t>(size_t(W) * H * 4);
    tjhandle tj = tjInitDecompress();
    ~Bare() { tjDestroy(tj); }
    // Expects the tightly packed layouts makeFrame produces, with the same plane offsets, and
    // writes W * H * 3 bytes to dst.
    void convert(uint32_t fourcc, std::vector<uint8_t>& f, uint8_t* dst) {
        uint8_t* y = f.data();
        switch (fourcc) {
            case V4L2_PIX_FMT_RGB24: libyuv::CopyPlane(y, W * 3, dst, W * 3, W * 3, H); break;
            // The call swaps bytes 0 and 2 of each pixel, so it turns B, G, R into R, G, B just as
            // well as the reverse its name suggests.
            case V4L2_PIX_FMT_BGR24: libyuv::RAWToRGB24(y, W * 3, dst, W * 3, W, H); break;
            case V4L2_PIX_FMT_YUYV:
                libyuv::YUY2ToARGB(y, W * 2, argb.data(), W * 4, W, H);
                libyuv::ARGBToRAW(argb.data(), W * 4, dst, W * 3, W, H);
                break;
            case V4L2_PIX_FMT_NV12: libyuv::NV12ToRAW(y, W, y + W * H, W, dst, W * 3, W, H); break;
            case V4L2_PIX_FMT_YUV420:
                libyuv::I420ToRAW(y, W, y + W * H, W / 2, y + W * H * 5 / 4, W / 2, dst, W * 3, W, H);
                break;
            case V4L2_PIX_FMT_MJPEG:
                tjDecompress2(tj, y, (unsigned long)f.size(), dst, W, W * 3, H, TJPF_RGB, 0);
                break;
        }
    }
};

// A capture device that offers one format at 640x480 and nothing else, enough
// for libv4lconvert to set itself up.
uint32_t stubFourcc;

// The handle and descriptor arguments are ignored; the answers depend only on the request and
// stubFourcc.
int stubIoctl(void*, int, unsigned long request, void* arg) {
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            std::memset(cap, 0, sizeof *cap);
            std::strcpy(reinterpret_cast<char*>(cap->driver), "stub");
            std::strcpy(reinterpret_cast<char*>(cap->card), "stub");
            // V4L2_CAP_DEVICE_CAPS tells the caller that the device_caps field is filled in as
            // well.
            cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            // Callers enumerate by raising the index until EINVAL, so refusing index 1 is what
            // ends the list after one format.
            if (f->index != 0 || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) break;
            f->pixelformat = stubFourcc;
            f->flags = stubFourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            if (s->index != 0 || s->pixel_format != stubFourcc) break;
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete = {W, H};
            return 0;
        }
    }
    // Reached by unknown requests and by the enumeration cases that break out, so both fail the
    // way a driver's ioctl does.
    errno = EINVAL;
    return -1;
}

// Value-initialising first leaves every callback but ioctl null.
const libv4l_dev_ops stubOps = [] {
    libv4l_dev_ops ops{};
    ops.ioctl = stubIoctl;
    return ops;
}();

v4l2_format captureFormat(uint32_t fourcc, size_t frameBytes) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = W;
    fmt.fmt.pix.height = H;
    fmt.fmt.pix.pixelformat = fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    // For the planar formats bytesperline is that of the luma plane, 640; compressed MJPEG has no
    // fixed line length, hence 0.
    switch (fourcc) {
        case V4L2_PIX_FMT_RGB24: case V4L2_PIX_FMT_BGR24: fmt.fmt.pix.bytesperline = W * 3; break;
        case V4L2_PIX_FMT_YUYV: fmt.fmt.pix.bytesperline = W * 2; break;
        case V4L2_PIX_FMT_MJPEG: fmt.fmt.pix.bytesperline = 0; break;
        default: fmt.fmt.pix.bytesperline = W;
    }
    // The real byte count of the frame, which for MJPEG is the compressed size rather than one
    // derived from W and H.
    fmt.fmt.pix.sizeimage = uint32_t(frameBytes);
    return fmt;
}

void ours(benchmark::State& state, uint32_t fourcc) {
    auto frame = makeFrame(fourcc);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    tkPixelConverter conv;
    // Source and destination sizes are equal, so no scaling or cropping enters the comparison.
    if (!conv.init(fourcc, W, H, 0, W, H)) return state.SkipWithError("init refused the format");
    for (auto _ : state) {
        // Checking every frame keeps a rejected one from being reported as a fast conversion.
        if (conv.convert(frame.data(), frame.size(), rgb.data()) != tkConvertResult::ok)
            return state.SkipWithError("frame not converted");
        // Makes the compiler treat the output as observed, since nothing here ever reads rgb.
        benchmark::ClobberMemory();
    }
}

void bare(benchmark::State& state, uint32_t fourcc) {
    auto frame = makeFrame(fourcc);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    Bare b;
    for (auto _ : state) {
        b.convert(fourcc, frame, rgb.data());
        benchmark::ClobberMemory();
    }
}

void v4lconvert(benchmark::State& state, uint32_t fourcc) {
    auto frame = makeFrame(fourcc);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    // Must precede the create call, because libv4lconvert queries the device's formats while
    // setting itself up.
    stubFourcc = fourcc;
    // Only supplies a valid descriptor to pass along; device requests go to stubIoctl.
    const int fd = open("/dev/null", O_RDWR);
    v4lconvert_data* data = v4lconvert_create_with_dev_ops(fd, nullptr, &stubOps);
    if (!data) {
        close(fd);
        return state.SkipWithError("v4lconvert_create_with_dev_ops failed");
    }
    const v4l2_format src = captureFormat(fourcc, frame.size());
    // Copying src keeps size and field identical, so only the pixel layout differs.
    v4l2_format dst = src;
    dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    dst.fmt.pix.bytesperline = W * 3;
    dst.fmt.pix.sizeimage = W * H * 3;
    for (auto _ : state) {
        if (v4lconvert_convert(data, &src, &dst, frame.data(), int(frame.size()), rgb.data(),
                               int(rgb.size())) < 0) {
            // Leaves by break rather than return so that the converter and descriptor are still
            // released; the message is fetched while data exists.
            state.SkipWithError(v4lconvert_get_error_message(data));
            break;
        }
        benchmark::ClobberMemory();
    }
    v4lconvert_destroy(data);
    close(fd);
}

struct Format {
    const char* name;
    uint32_t fourcc;
};
const Format kFormats[] = {{"YUYV", V4L2_PIX_FMT_YUYV},   {"NV12", V4L2_PIX_FMT_NV12},
                           {"I420", V4L2_PIX_FMT_YUV420}, {"RGB24", V4L2_PIX_FMT_RGB24},
                           {"BGR24", V4L2_PIX_FMT_BGR24}, {"MJPEG", V4L2_PIX_FMT_MJPEG}};

// The variable exists so that its initialiser runs before main. It adds 6 * 3 = 18 benchmarks with
// names such as convert/NV12/bare, which group the three contenders under their format.
const bool registered = [] {
    for (const Format& f : kFormats) {
        const std::string base = std::string("convert/") + f.name + "/";
        benchmark::RegisterBenchmark((base + "tkPixelConverter").c_str(), ours, f.fourcc)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((base + "bare").c_str(), bare, f.fourcc)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((base + "libv4lconvert").c_str(), v4lconvert, f.fourcc)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
