// Pixel conversion: frames of known colours in every camera format come out as
// the same RGB (exactly for RGB formats, within a tolerance for YUV and JPEG);
// other sizes are centre-cropped and scaled without distortion; short, garbled
// or mis-sized frames are dropped without reading past their bytes.
#include "frames.h"
#include "v4l2/tkPixelConvert.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cstdlib>
#include <string>

namespace {

struct Format {
    uint32_t fourcc;
    int tolerance;  // per channel
};
const Format kFormats[] = {
    {V4L2_PIX_FMT_RGB24, 0}, {V4L2_PIX_FMT_BGR24, 0},  {V4L2_PIX_FMT_YUYV, 10},
    {V4L2_PIX_FMT_NV12, 10}, {V4L2_PIX_FMT_YUV420, 10}, {V4L2_PIX_FMT_MJPEG, 16},
};

struct Named {
    const char* name;
    Rgb rgb;
};
const Named kBars[] = {
    {"white", {255, 255, 255}}, {"yellow", {255, 255, 0}}, {"cyan", {0, 255, 255}},
    {"green", {0, 255, 0}},     {"magenta", {255, 0, 255}}, {"red", {255, 0, 0}},
    {"blue", {0, 0, 255}},      {"black", {0, 0, 0}},       {"grey", {128, 128, 128}},
    {"orange", {255, 128, 0}},
};
constexpr int kBarWidth = 16, kBars_ = sizeof kBars / sizeof kBars[0];

Rgb pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << ","
                                         << int(got.b) << "), want (" << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << ") within "
                                         << tolerance;
}

bool isRaw(uint32_t fourcc) { return fourcc != V4L2_PIX_FMT_MJPEG; }
int bytesPerPixel(uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_RGB24 || fourcc == V4L2_PIX_FMT_BGR24 ? 3
           : fourcc == V4L2_PIX_FMT_YUYV                                ? 2
                                                                        : 1;
}

}  // namespace

// Colour bars, packed rows and rows padded by the driver: every bar keeps its
// colour; red stays red (no swapped channels) in every format.
TEST(PixelConvert, ColourBarsInEveryFormat) {
    const int w = kBarWidth * kBars_, h = 32;
    const auto rgb = paintRGB(w, h, [](int x, int) { return kBars[x / kBarWidth].rgb; });
    for (const Format& f : kFormats)
        for (uint32_t padding : {0u, 24u}) {
            if (!isRaw(f.fourcc) && padding) continue;
            const uint32_t bpl = padding ? w * bytesPerPixel(f.fourcc) + padding : 0;
            SCOPED_TRACE(fourccName(f.fourcc) + " bytesperline " + std::to_string(bpl));
            const std::vector<uint8_t> frame = encodeFrame(f.fourcc, rgb, w, h, bpl);
            tkPixelConverter conv;
            ASSERT_TRUE(conv.init(f.fourcc, w, h, bpl, w, h));
            std::vector<uint8_t> out(size_t(w) * h * 3);
            ASSERT_EQ(conv.convert(frame.data(), frame.size(), out.data()), tkConvertResult::ok);
            for (int i = 0; i < kBars_; ++i)
                for (int y : {4, h / 2, h - 5})
                    EXPECT_TRUE(near(pixel(out, w, i * kBarWidth + kBarWidth / 2, y), kBars[i].rgb,
                                     f.tolerance))
                        << kBars[i].name << " at row " << y;
        }
}

// A device size other than the requested one: the middle of the picture, at
// the requested aspect ratio, fills the output. The source is painted in four
// quadrants around its centre, with red and blue bands on the two sides that
// the crop must cut off.
TEST(PixelConvert, CropsToAspectRatioThenScales) {
    struct Case {
        const char* what;
        int srcW, srcH, dstW, dstH;
    };
    const Case cases[] = {
        {"wider source, scaled down", 128, 64, 64, 48},
        {"taller source, same width", 64, 128, 64, 48},
        {"same aspect, scaled up", 32, 24, 64, 48},
        {"16:9 to 4:3, scaled down", 320, 176, 160, 120},
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255},
        yellow{255, 255, 0}, black{0, 0, 0};
    for (const Format& f : kFormats)
        for (const Case& c : cases) {
            SCOPED_TRACE(fourccName(f.fourcc) + ": " + c.what);
            const bool wide = c.srcW * c.dstH > c.dstW * c.srcH;
            const bool tall = c.srcW * c.dstH < c.dstW * c.srcH;
            const int band = 16;  // well outside the crop on the cut axis
            const auto rgb = paintRGB(c.srcW, c.srcH, [&](int x, int y) {
                if (wide && x < band) return red;
                if (wide && x >= c.srcW - band) return blue;
                if (tall && y < band) return red;
                if (tall && y >= c.srcH - band) return blue;
                const bool right = x >= c.srcW / 2, bottom = y >= c.srcH / 2;
                return bottom ? (right ? black : yellow) : (right ? white : green);
            });
            const auto frame = encodeFrame(f.fourcc, rgb, c.srcW, c.srcH);
            tkPixelConverter conv;
            ASSERT_TRUE(conv.init(f.fourcc, c.srcW, c.srcH, 0, c.dstW, c.dstH));
            std::vector<uint8_t> out(size_t(c.dstW) * c.dstH * 3);
            ASSERT_EQ(conv.convert(frame.data(), frame.size(), out.data()), tkConvertResult::ok);

            const int l = 3, r = c.dstW - 4, t = 3, b = c.dstH - 4;
            EXPECT_TRUE(near(pixel(out, c.dstW, l, t), green, f.tolerance)) << "top left";
            EXPECT_TRUE(near(pixel(out, c.dstW, r, t), white, f.tolerance)) << "top right";
            EXPECT_TRUE(near(pixel(out, c.dstW, l, b), yellow, f.tolerance)) << "bottom left";
            EXPECT_TRUE(near(pixel(out, c.dstW, r, b), black, f.tolerance)) << "bottom right";
            // Undistorted and centred: the quadrants meet in the middle.
            const int mx = c.dstW / 2, my = c.dstH / 2;
            EXPECT_TRUE(near(pixel(out, c.dstW, mx - 3, my - 3), green, f.tolerance)) << "centre";
            EXPECT_TRUE(near(pixel(out, c.dstW, mx + 2, my + 2), black, f.tolerance)) << "centre";
            for (int y = 0; y < c.dstH; ++y)
                for (int x = 0; x < c.dstW; ++x) {
                    const Rgb p = pixel(out, c.dstW, x, y);
                    ASSERT_FALSE(p.r > 160 && p.g < 100 && p.b < 100) << "red band at " << x << "," << y;
                    ASSERT_FALSE(p.b > 160 && p.r < 100 && p.g < 100) << "blue band at " << x << "," << y;
                }
        }
}

// Frames that cannot be trusted are dropped, the output left as it was, and
// nothing is read past the frame's bytes (each frame sits in a heap buffer of
// exactly its size).
TEST(PixelConvert, DropsBadFramesWithoutOverread) {
    const int w = 64, h = 32;
    const auto rgb = paintRGB(w, h, [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 8), 99}; });
    const auto sentinel = std::vector<uint8_t>(size_t(w) * h * 3, 0x5a);

    struct Case {
        const char* what;
        uint32_t fourcc;
        std::vector<uint8_t> frame;
        tkConvertResult want;
    };
    std::vector<Case> cases;
    for (const Format& f : kFormats) {
        if (!isRaw(f.fourcc)) continue;
        auto full = encodeFrame(f.fourcc, rgb, w, h);
        cases.push_back({"one byte short", f.fourcc, {full.begin(), full.end() - 1}, tkConvertResult::tooShort});
        cases.push_back({"half", f.fourcc, {full.begin(), full.begin() + full.size() / 2}, tkConvertResult::tooShort});
        cases.push_back({"one byte", f.fourcc, {full.begin(), full.begin() + 1}, tkConvertResult::tooShort});
    }
    const auto jpeg = encodeFrame(V4L2_PIX_FMT_MJPEG, rgb, w, h);
    std::vector<uint8_t> garbage(4000);
    srand(7);
    for (uint8_t& b : garbage) b = uint8_t(rand());
    const auto otherSize = encodeFrame(V4L2_PIX_FMT_MJPEG, paintRGB(32, 32, [](int, int) { return Rgb{}; }), 32, 32);
    cases.push_back({"garbage", V4L2_PIX_FMT_MJPEG, garbage, tkConvertResult::corrupt});
    cases.push_back({"header cut short", V4L2_PIX_FMT_MJPEG, {jpeg.begin(), jpeg.begin() + 20}, tkConvertResult::corrupt});
    cases.push_back({"JPEG of another size", V4L2_PIX_FMT_MJPEG, otherSize, tkConvertResult::wrongSize});

    for (const Case& c : cases) {
        SCOPED_TRACE(fourccName(c.fourcc) + ": " + c.what);
        tkPixelConverter conv;
        ASSERT_TRUE(conv.init(c.fourcc, w, h, 0, w, h));
        std::vector<uint8_t> out = sentinel;
        EXPECT_EQ(conv.convert(c.frame.data(), c.frame.size(), out.data()), c.want);
        EXPECT_TRUE(out == sentinel) << "output changed by a dropped frame";
    }
    tkPixelConverter conv;
    ASSERT_TRUE(conv.init(V4L2_PIX_FMT_MJPEG, w, h, 0, w, h));
    std::vector<uint8_t> out = sentinel;
    EXPECT_EQ(conv.convert(jpeg.data(), 0, out.data()), tkConvertResult::corrupt) << "bytesused 0";
}

// A decoder warning still gives a frame: a JPEG without its end marker, or cut
// off part-way through the picture (the rest is filled in by the decoder).
TEST(PixelConvert, JpegWarningsStillGiveAFrame) {
    // Red on top, then detail enough for the picture data to outweigh the header.
    const int w = 128, h = 128;
    const auto rgb = paintRGB(w, h, [](int x, int y) {
        return y < 32 ? Rgb{255, 0, 0} : Rgb{uint8_t(x * y * 7), uint8_t(x ^ y), uint8_t(x * 13 + y)};
    });
    const auto jpeg = encodeFrame(V4L2_PIX_FMT_MJPEG, rgb, w, h);
    ASSERT_GT(jpeg.size(), 4000u);
    ASSERT_EQ(jpeg[jpeg.size() - 2], 0xff);
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xd9);
    const std::vector<uint8_t> noEnd(jpeg.begin(), jpeg.end() - 2);
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
    for (const auto* frame : {&noEnd, &cut}) {
        tkPixelConverter conv;
        ASSERT_TRUE(conv.init(V4L2_PIX_FMT_MJPEG, w, h, 0, w, h));
        std::vector<uint8_t> out(size_t(w) * h * 3);
        ASSERT_EQ(conv.convert(frame->data(), frame->size(), out.data()), tkConvertResult::ok);
        EXPECT_TRUE(near(pixel(out, w, 2, 2), Rgb{255, 0, 0}, 16)) << "top stays red";
    }
}

// Formats and geometries that cannot be converted are refused at set-up.
TEST(PixelConvert, RefusesImpossibleSetups) {
    struct Case {
        const char* what;
        uint32_t fourcc;
        int srcW, srcH;
        uint32_t bpl;
        int dstW, dstH;
    };
    const Case cases[] = {
        {"unsupported format", V4L2_PIX_FMT_H264, 64, 32, 0, 64, 32},
        {"rows shorter than the width", V4L2_PIX_FMT_RGB24, 64, 32, 64 * 3 - 1, 64, 32},
        {"YUYV of odd width", V4L2_PIX_FMT_YUYV, 63, 32, 0, 64, 32},
        {"NV12 of odd height", V4L2_PIX_FMT_NV12, 64, 31, 0, 64, 32},
        {"empty source", V4L2_PIX_FMT_RGB24, 0, 32, 0, 64, 32},
        {"empty destination", V4L2_PIX_FMT_RGB24, 64, 32, 0, 64, 0},
        {"negative size", V4L2_PIX_FMT_MJPEG, -64, 32, 0, 64, 32},
        {"absurd size", V4L2_PIX_FMT_RGB24, 1 << 20, 1 << 20, 0, 64, 32},
        {"absurd line length", V4L2_PIX_FMT_RGB24, 64, 32, 0xffffffffu, 64, 32},
    };
    for (const Case& c : cases) {
        tkPixelConverter conv;
        EXPECT_FALSE(conv.init(c.fourcc, c.srcW, c.srcH, c.bpl, c.dstW, c.dstH)) << c.what;
    }
}
