// Test frames in every camera format; see frames.h. libyuv's "RAW" is R,G,B in
// memory, its "RGB24" B,G,R and its "ARGB" B,G,R,A.
#include "frames.h"

#include <libyuv.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

std::vector<uint8_t> paintRGB(int width, int height, const std::function<Rgb(int, int)>& paint) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = paint(x, y);
            // Rows follow each other without padding, so at width 64 pixel (2, 1) starts at byte
            // (64 + 2) * 3 = 198.
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return rgb;
}

std::vector<uint8_t> encodeFrame(uint32_t fourcc, const std::vector<uint8_t>& rgb, int w, int h,
                                 uint32_t bpl) {
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        tjhandle tj = tjInitCompress();
        // A null pointer with size 0 makes TurboJPEG allocate the output itself, so the bytes are
        // copied out and the buffer goes back through tjFree.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
        std::vector<uint8_t> out(jpeg, jpeg + size);
        tjFree(jpeg);
        tjDestroy(tj);
        return out;
    }
    // Every raw case except RGB24 converts from this four-byte copy.
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    libyuv::RAWToARGB(rgb.data(), w * 3, argb.data(), w * 4, w, h);
    const int s = int(bpl);
    std::vector<uint8_t> out;
    switch (fourcc) {
    case V4L2_PIX_FMT_RGB24:
        // Stride times height, so the last row is padded too; padding bytes stay zero.
        out.assign(size_t(s ? s : w * 3) * h, 0);
        libyuv::CopyPlane(rgb.data(), w * 3, out.data(), s ? s : w * 3, w * 3, h);
        break;
    case V4L2_PIX_FMT_BGR24:
        out.assign(size_t(s ? s : w * 3) * h, 0);
        libyuv::ARGBToRGB24(argb.data(), w * 4, out.data(), s ? s : w * 3, w, h);
        break;
    case V4L2_PIX_FMT_YUYV:
        out.assign(size_t(s ? s : w * 2) * h, 0);
        libyuv::ARGBToYUY2(argb.data(), w * 4, out.data(), s ? s : w * 2, w, h);
        break;
    case V4L2_PIX_FMT_NV12: {
        const int ys = s ? s : w;
        // The interleaved chroma plane has the luma stride and half its rows: 64x32 packed takes
        // 2048 + 1024 = 3072 bytes. Width and height must be even.
        out.assign(size_t(ys) * h * 3 / 2, 0);
        libyuv::ARGBToNV12(argb.data(), w * 4, out.data(), ys, out.data() + size_t(ys) * h, ys, w, h);
        break;
    }
    case V4L2_PIX_FMT_YUV420: {
        // Chroma rows get half the luma stride, padding included: 184 gives 92. The U plane comes
        // before V.
        const int ys = s ? s : w, cs = ys / 2;
        out.assign(size_t(ys) * h + size_t(cs) * (h / 2) * 2, 0);
        uint8_t* u = out.data() + size_t(ys) * h;
        uint8_t* v = u + size_t(cs) * (h / 2);
        libyuv::ARGBToI420(argb.data(), w * 4, out.data(), ys, u, cs, v, cs, w, h);
        break;
    }
    }
    // Still empty for a fourcc without a case above.
    return out;
}

std::string fourccName(uint32_t f) {
    // The lowest byte is the first character, so V4L2_PIX_FMT_RGB24 reads "RGB3".
    return {char(f & 0xff), char(f >> 8 & 0xff), char(f >> 16 & 0xff), char(f >> 24 & 0xff)};
}
