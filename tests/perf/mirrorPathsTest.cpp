// The row mirror on each path the CPU offers (portable, SSSE3, AVX2), forced in
// turn: for every width from 1 to 70 and a few large odd and even ones it gives
// exactly what a plain per-pixel loop gives, writes nothing outside the image
// and leaves the frame unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirrorRows.h"

namespace {

// The plain loop: pixel c of each row goes to width - 1 - c, bytes in order.
std::vector<unsigned char> plainMirror(const std::vector<unsigned char>& src, int width, int height) {
    std::vector<unsigned char> out(src.size());
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < 3; ++k)
                out[3 * (size_t(r) * width + (width - 1 - c)) + k] = src[3 * (size_t(r) * width + c) + k];
    return out;
}

// Bytes that differ from one pixel to the next and from one channel to the next.
std::vector<unsigned char> noise(size_t n) {
    std::vector<unsigned char> v(n);
    unsigned x = 12345;
    for (auto& b : v) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
    return v;
}

std::vector<int> widths() {
    std::vector<int> w;
    for (int i = 1; i <= 70; ++i) w.push_back(i);
    for (int i : {95, 96, 97, 127, 128, 129, 319, 320, 321, 639, 640, 641, 1279, 1280, 1919, 1920, 1921})
        w.push_back(i);
    return w;
}

const char* name(MirrorPath p) {
    switch (p) {
        case MirrorPath::Portable: return "Portable";
        case MirrorPath::SSSE3: return "SSSE3";
        case MirrorPath::AVX2: return "AVX2";
    }
    return "?";
}

class MirrorPaths : public ::testing::TestWithParam<MirrorPath> {};

TEST_P(MirrorPaths, MatchesThePlainLoopForEveryWidth) {
    const MirrorPath path = GetParam();
    if (!mirrorPathAvailable(path)) GTEST_SKIP() << name(path) << " is not supported by this CPU";
    constexpr size_t kGuard = 64;
    for (int height : {1, 2, 3}) {
        for (int width : widths()) {
            SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height));
            const size_t bytes = size_t(width) * height * 3;
            const auto frame = noise(bytes);  // exactly the image: reading past it is a fault
            const auto before = frame;
            std::vector<unsigned char> out(bytes + 2 * kGuard, 0xA5);
            mirrorRowsWith(path, frame.data(), out.data() + kGuard, width, height);

            const std::vector<unsigned char> image(out.begin() + kGuard, out.end() - kGuard);
            ASSERT_EQ(image, plainMirror(frame, width, height));
            for (size_t i = 0; i < kGuard; ++i) {
                ASSERT_EQ(out[i], 0xA5) << "wrote " << kGuard - i << " bytes before the image";
                ASSERT_EQ(out[kGuard + bytes + i], 0xA5) << "wrote " << i + 1 << " bytes past the image";
            }
            ASSERT_EQ(frame, before) << "the frame must be left unchanged";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachPath, MirrorPaths,
                         ::testing::Values(MirrorPath::Portable, MirrorPath::SSSE3, MirrorPath::AVX2),
                         [](const auto& info) { return std::string(name(info.param)); });

}  // namespace
