// What a tkTexture shows: orientation, exact uploads of any row width, the
// tint, black before the first upload and the refusal of too-big uploads. Every
// case runs on the rectangle-texture path and on the forced power-of-two path,
// which must both draw exactly the expected image.
#include "glTestWindow.h"
#include "tkGraphics.h"
#include "tkTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// width x height RGB pixels, tightly packed, a different colour at each pixel.
std::vector<unsigned char> pattern(int width, int height, int seed = 0) {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    // Red grows by 34 from one pixel to the next, modulo 256: 3 * 7 from the byte index and 13
    // from the pixel index. With seed 0 the first pixels are (0, 7, 14) and (34, 41, 48).
    // Neighbours in a row therefore differ, and another seed shifts every byte.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (unsigned char)(i * 7 + i / 3 * 13 + seed);
    return rgb;
}

Rgb pixelOf(const std::vector<unsigned char>& rgb, int width, int column, int row) {
    // Row 0 is the first in memory and the top one in the window, the same order in which
    // Frame::at counts.
    const size_t i = (size_t(row) * width + column) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Expects the image drawn untinted with its top-left corner at window (x, y).
void expectImageAt(const Frame& frame, const std::vector<unsigned char>& rgb, int width,
                   int height, int x, int y) {
    // The comparison is exact, so smoothing between pixels or a tint other than white fails. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            ASSERT_EQ(frame.at(x + column, y + row), pixelOf(rgb, width, column, row))
                << "image pixel (" << column << ", " << row << ")";
}

// Parameter: whether rectangle textures may be used (false forces power-of-two).
class TextureTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The frame comes first because it opens the window and its GL context on first use. Its
        // background is not black, which keeps bare window apart from an empty texture.
        beginTestFrame({10, 20, 30});
        // The path is chosen before a test allocates its texture.
        tkTexture::allowRectangleTextures(GetParam());
        // White is the neutral tint, since the drawing colour multiplies the texture's.
        tkSetColor(0xFFFFFF);
    }
    // The switch is static and outlives the test, so it is put back even after the power-of-two
    // runs.
    void TearDown() override { tkTexture::allowRectangleTextures(true); }
};

TEST_P(TextureTest, RowZeroAtTheTopColumnZeroAtTheLeft) {
    // Six different colours in an image wider than it is tall make a flip, a turn or swapped
    // channels visible.
    const std::vector<unsigned char> rgb = {
        255, 0, 0,    0, 255, 0,    0, 0, 255,      // top row: red, green, blue
        255, 255, 0,  0, 255, 255,  255, 0, 255,    // bottom row: yellow, cyan, magenta
    };
    tkTexture texture;
    texture.allocate(3, 2, GL_RGB);
    texture.loadData(rgb.data(), 3, 2, GL_RGB);
    texture.draw(4, 6, 3, 2);
    tkSetColor(50, 60, 70);
    tkRect(20, 6, 2, 2);  // texturing is off again after the draw
    const Frame frame = readFrame();
    expectImageAt(frame, rgb, 3, 2, 4, 6);
    // The image covers columns 4 to 6 and rows 6 to 7; these three pixels lie just left of, right
    // of and below it.
    EXPECT_EQ(frame.at(3, 6), (Rgb{10, 20, 30}));
    EXPECT_EQ(frame.at(7, 7), (Rgb{10, 20, 30}));
    EXPECT_EQ(frame.at(4, 8), (Rgb{10, 20, 30}));
    EXPECT_EQ(frame.at(21, 7), (Rgb{50, 60, 70}));
}

TEST_P(TextureTest, UploadsOfAnyRowWidthComeOutExact) {
    // Rows take 3, 9, 15 and 1923 bytes, none a multiple of 4. Under GL's default unpack alignment
    // of 4 each row would be read from a shifted start.
    for (int width : {1, 3, 5, 641}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        beginTestFrame();
        const int height = 7;
        const std::vector<unsigned char> rgb = pattern(width, height, width);
        tkTexture texture;
        texture.allocate(width, height, GL_RGB);
        texture.loadData(rgb.data(), width, height, GL_RGB);
        texture.draw(2, 3, width, height);
        expectImageAt(readFrame(), rgb, width, height, 2, 3);
    }
}

TEST_P(TextureTest, UploadLeavesTheRowAlignmentAsItWas) {
    tkTexture texture;
    texture.allocate(3, 1, GL_RGB);
    // The value is neither the default 4 nor the 1 that suits packed rows, so a setting that was
    // overwritten and not restored shows up.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    texture.loadData(pattern(3, 1).data(), 3, 1, GL_RGB);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The default returns before the check, so later tests do not inherit the 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    EXPECT_EQ(alignment, 8);
}

TEST_P(TextureTest, SmallerUploadIsStretchedOverTheRectangle) {
    const std::vector<unsigned char> rgb = pattern(4, 3);
    tkTexture texture;
    // The upload fills only 4 by 3 of the 16 by 8 allocated, and drawing must show that part
    // alone, not the unused rest.
    texture.allocate(16, 8, GL_RGB);
    texture.loadData(rgb.data(), 4, 3, GL_RGB);
    texture.draw(5, 5, 8, 6);  // each image pixel covers 2 x 2 window pixels
    const Frame frame = readFrame();
    // Halving the offset finds the source pixel: window offset (5, 2) belongs to image pixel (2,
    // 1).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(frame.at(5 + x, 5 + y), pixelOf(rgb, 4, x / 2, y / 2)) << x << ", " << y;
}

TEST_P(TextureTest, BlackBeforeTheFirstUpload) {
    tkTexture texture;
    texture.allocate(6, 4, GL_RGB);
    texture.draw(1, 1, 6, 4);
    const Frame frame = readFrame();
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 7; ++x) ASSERT_EQ(frame.at(x, y), (Rgb{0, 0, 0})) << x << ", " << y;
}

TEST_P(TextureTest, EachColourIsMultipliedByTheDrawingColour) {
    const std::vector<unsigned char> rgb = {255, 255, 255,  200, 100, 50};
    struct Case { Rgb tint; Rgb white; Rgb other; };
    // Each channel is image * tint / 255: 200 * 128 / 255 = 100.4 and 50 * 64 / 255 = 12.5, hence
    // the tolerance of 1 below.
    const Case cases[] = {
        {{255, 0, 0}, {255, 0, 0}, {200, 0, 0}},
        {{128, 255, 64}, {128, 255, 64}, {100, 100, 13}},
    };
    tkTexture texture;
    texture.allocate(2, 1, GL_RGB);
    texture.loadData(rgb.data(), 2, 1, GL_RGB);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tint " << c.tint);
        beginTestFrame();
        // The tint is set after beginTestFrame, which resets the drawing state, and applies when
        // drawing, so one upload serves both cases.
        tkSetColor(c.tint.r, c.tint.g, c.tint.b);
        texture.draw(0, 0, 2, 1);
        const Frame frame = readFrame();
        for (auto [x, want] : {std::pair{0, c.white}, {1, c.other}}) {
            const Rgb seen = frame.at(x, 0);
            EXPECT_NEAR(seen.r, want.r, 1) << "pixel " << x;
            EXPECT_NEAR(seen.g, want.g, 1) << "pixel " << x;
            EXPECT_NEAR(seen.b, want.b, 1) << "pixel " << x;
        }
    }
}

TEST_P(TextureTest, TooBigUploadIsRefusedWithAMessage) {
    const std::vector<unsigned char> first = pattern(4, 4, 1);
    tkTexture texture;
    texture.allocate(4, 4, GL_RGB);
    texture.loadData(first.data(), 4, 4, GL_RGB);
    // Each size exceeds the allocated 4 by 4 in one direction only, so width and height must both
    // be checked.
    for (auto [width, height] : {std::pair{5, 4}, {4, 5}, {641, 1}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const std::vector<unsigned char> second = pattern(width, height, 2);
        testing::internal::CaptureStdout();
        texture.loadData(second.data(), width, height, GL_RGB);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "image data too big for allocated texture. not uploading... \n");
        beginTestFrame();
        texture.draw(0, 0, 4, 4);
        // The first image must still be there in full: a refused upload changes neither the pixels
        // nor the size of the part that is drawn.
        expectImageAt(readFrame(), first, 4, 4, 0, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The names appear in the test listing in place of the indexes 0 and
                             // 1.
                             return std::string(info.param ? "Rectangle" : "PowerOfTwo");
                         });

}  // namespace
