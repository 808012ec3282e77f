// The crosshair in a real GL window, read back pixel by pixel: both translucent
// copies, their open centre, where shapes cross, and the standing drawing state
// (filled, unblended) it leaves behind.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>

#include "testApp.h"
#include "tkGraphics.h"
#include "tkGraphicsState.h"

namespace {

// Each test has the application draw a crosshair over one plain background and judges single
// pixels read back from GL. The fixture's drawAt starts the frame and draws; pixelAt then reads
// that same frame, so it has to come after drawAt. Expected colours come from over, nested in
// drawing order where shapes cross, and near compares them with a small tolerance. The size here
// must match the real window, because pixelAt uses the height to turn rows upside down.
constexpr int kW = 680, kH = 520;

struct Rgb { int r, g, b; };
bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// Window pixel (x, y), counted from the top-left; GL reads rows from the bottom.
Rgb pixelAt(int x, int y) {
    unsigned char p[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 from the top is GL row 519, and row 519 is GL row 0.
    glReadPixels(x, kH - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// What blending colour c with alpha 100/255 over b gives.
Rgb over(Rgb c, Rgb b) {
    // Dark (20, 20, 20) over the background (40, 90, 250) gives (32, 63, 160): red is (20 * 100 +
    // 40 * 155) / 255 = 32.2, rounded to 32.
    const double a = 100.0 / 255.0;
    auto mix = [a](int cc, int bb) { return int(std::lround(cc * a + bb * (1 - a))); };
    return {mix(c.r, b.r), mix(c.g, b.g), mix(c.b, b.b)};
}

// One step per channel is allowed because GL may round a blend differently from lround, and nested
// calls of over round twice.
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1; }

const Rgb kBackground = {40, 90, 250};
const Rgb kDark = {20, 20, 20};
const Rgb kLight = {200, 200, 200};

class Crosshair : public ::testing::Test {
protected:
    void drawAt(int x, int y) {
        // The colour is set before tkBeginFrame so that the new frame starts out in it.
        tkBackground(kBackground.r, kBackground.g, kBackground.b);
        tkBeginFrame(kW, kH);
        app.drawCrosshair(x, y);
    }
    testApp app;
};

TEST_F(Crosshair, BothCopiesWithTheirArmsSquaresAndOpenCentre) {
    const int X = 300, Y = 200;
    drawAt(X, Y);
    const Rgb d = over(kDark, kBackground), l = over(kLight, kBackground);
    // Offsets are from the crosshair's point. The light copy is the dark one moved by (1, 1), so
    // the dark square's top edge at -10 becomes -9 in the light one. At (1, -10) the light arm
    // crosses that dark edge, and over(kLight, d) holds only if the dark copy is drawn first.
    struct { int dx, dy; Rgb expected; const char* what; } cases[] = {
        {0, -15, d, "dark arm above, far end"},   {0, -6, d, "dark arm above, near end"},
        {-15, 0, d, "dark arm left"},             {0, 12, d, "dark arm below"},
        {12, 0, d, "dark arm right"},             {-10, -5, d, "dark square, left edge"},
        {5, 10, d, "dark square, bottom edge"},   {1, -12, l, "light arm above"},
        {-12, 1, l, "light arm left"},            {1, 13, l, "light arm below"},
        {13, 1, l, "light arm right"},            {11, -5, l, "light square, right edge"},
        {-5, -9, l, "light square, top edge"},
        {0, -10, over(kDark, d), "dark square over the dark arm"},
        {1, -10, over(kLight, d), "light arm over the dark square"},
        {1, -9, over(kLight, l), "light square over the light arm"},
        {0, 0, kBackground, "centre"},            {1, 1, kBackground, "light centre"},
        {-4, 0, kBackground, "open centre, left"}, {0, 4, kBackground, "open centre, below"},
        {4, 4, kBackground, "open centre, corner"}, {0, -16, kBackground, "beyond the arm above"},
        {-16, 0, kBackground, "beyond the arm left"}, {1, 16, kBackground, "beyond the light arm below"},
        {12, 12, kBackground, "inside the squares' corner"},
    };
    for (const auto& c : cases) {
        const Rgb got = pixelAt(X + c.dx, Y + c.dy);
        EXPECT_TRUE(near(got, c.expected)) << c.what << " at offset (" << c.dx << ", " << c.dy << "): got "
                                           << got << ", expected " << c.expected;
    }
}

TEST_F(Crosshair, AtTheCornerOnlyTheLowerRightShows) {
    // Arms reaching up and left have negative coordinates here, which leaves the lower and right
    // arms to look for.
    drawAt(0, 0);
    const Rgb d = over(kDark, kBackground), l = over(kLight, kBackground);
    EXPECT_TRUE(near(pixelAt(0, 7), d)) << pixelAt(0, 7);
    EXPECT_TRUE(near(pixelAt(7, 0), d)) << pixelAt(7, 0);
    EXPECT_TRUE(near(pixelAt(1, 8), l)) << pixelAt(1, 8);
    EXPECT_TRUE(near(pixelAt(0, 0), kBackground)) << pixelAt(0, 0);
}

TEST_F(Crosshair, PointsOutsideTheWindowDrawNothingInside) {
    // The list holds both ends of the 16-bit range and two points that share a row or column with
    // the window. An arm running too far from (2000, 100) would show at (679, 100), one from (100,
    // -100) at (100, 0).
    for (auto [x, y] : {std::pair{-1000, -1000}, {-32768, -32768}, {32767, 32767}, {2000, 100}, {100, -100}}) {
        drawAt(x, y);
        for (auto [px, py] : {std::pair{0, 0}, {100, 0}, {679, 519}, {340, 260}, {679, 100}})
            EXPECT_EQ(pixelAt(px, py), kBackground) << "crosshair at " << x << "," << y;
    }
}

TEST_F(Crosshair, LeavesRectanglesFilledAndUnblended) {
    for (bool outlineBefore : {false, true}) {
        // The second pass starts from the opposite state, so the crosshair must set fill and
        // blending itself rather than inherit them.
        if (outlineBefore) {
            tkNoFill();
            tkEnableAlphaBlending();
        }
        drawAt(300, 200);
        // With alpha 40, blending left on would mix in what lies below, so the exact colour proves
        // it is off.
        tkSetColor(10, 20, 30, 40);
        tkRect(280, 180, 40, 40);
        // The points include the rectangle's first and last pixels, and (300, 188), where the dark
        // arm was. An outline would leave the middle, (300, 200), unpainted.
        for (auto [px, py] : {std::pair{300, 188}, {280, 180}, {319, 219}, {300, 200}, {290, 210}})
            EXPECT_EQ(pixelAt(px, py), (Rgb{10, 20, 30})) << px << "," << py;
        EXPECT_TRUE(near(pixelAt(320, 200), kBackground)) << "the fill stops at x + width";
    }
}

}  // namespace
