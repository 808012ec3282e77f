// The mirror of one frame into the view's buffer: every width, odd and even, keeps
// rows in place, reverses pixels within each row and keeps each pixel's byte order.
#include <gtest/gtest.h>

#include <vector>

#include "mirrorRows.h"

namespace {

// A frame whose every byte says where it came from: pixel (r, c) holds
// (c, r, salt) modulo 256, with higher bits of c folded into the third byte.
std::vector<unsigned char> patternFrame(int width, int height, int salt) {
    std::vector<unsigned char> f(size_t(width) * height * 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            unsigned char* p = &f[3 * (size_t(r) * width + c)];
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(r);
            p[2] = static_cast<unsigned char>((c >> 8) * 31 + salt);
        }
    return f;
}

struct Size { int width, height; };

class MirrorSizes : public ::testing::TestWithParam<Size> {};

TEST_P(MirrorSizes, EveryPixelLandsInTheMirroredColumnOfItsRow) {
    const auto [w, h] = GetParam();
    const auto frame = patternFrame(w, h, 7);
    const auto before = frame;
    std::vector<unsigned char> out(frame.size(), 0xEE);
    mirrorRowsBest(frame.data(), out.data(), w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(out[3 * (size_t(r) * w + (w - 1 - c)) + k], frame[3 * (size_t(r) * w + c) + k])
                    << "row " << r << " column " << c << " byte " << k;
    EXPECT_EQ(frame, before) << "the camera's frame must be left unchanged";
}

INSTANTIATE_TEST_SUITE_P(Widths, MirrorSizes,
                         ::testing::Values(Size{1, 4}, Size{2, 3}, Size{3, 2}, Size{17, 5}, Size{18, 5},
                                           Size{33, 1}, Size{640, 1}, Size{641, 3}, Size{640, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Mirror, FullFrameCornersAndMiddleColumns) {
    const int w = 640, h = 480;
    const auto frame = patternFrame(w, h, 0);
    std::vector<unsigned char> out(frame.size());
    mirrorRowsBest(frame.data(), out.data(), w, h);
    struct { size_t from, to; } moves[] = {
        {0, 1917},            // top-left to top-right
        {1917, 0},            // top-right to top-left
        {919680, 921597},     // bottom-left to the last pixel
        {921597, 919680},     // bottom-right to the bottom row's first
        {319 * 3, 320 * 3},   // the two middle columns change places
        {320 * 3, 319 * 3},
    };
    for (const auto& m : moves)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[m.to + k], frame[m.from + k]) << m.from << " -> " << m.to;
}

TEST(Mirror, ColoursKeepTheirByteOrder) {
    const unsigned char frame[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};  // red, green, blue
    unsigned char out[9] = {};
    mirrorRowsBest(frame, out, 3, 1);
    const unsigned char expected[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // blue, green, red
    EXPECT_TRUE(std::equal(out, out + 9, expected));
}

TEST(Mirror, SecondFrameLeavesNothingOfTheFirst) {
    const int w = 37, h = 9;
    const auto first = patternFrame(w, h, 1), second = patternFrame(w, h, 2);
    std::vector<unsigned char> out(first.size()), expected(first.size());
    mirrorRowsBest(first.data(), out.data(), w, h);
    mirrorRowsBest(second.data(), out.data(), w, h);
    mirrorRowsBest(second.data(), expected.data(), w, h);
    EXPECT_EQ(out, expected);
}

}  // namespace
