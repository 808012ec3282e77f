// Which window pixels the 2D drawing layer lights, and in what colour: fills,
// outlines, lines, colour setters and alpha blending, read back from the GL.
#include "glTestWindow.h"
#include "tkGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Draws one thing per case into a fresh frame and compares the pixels read back with a rule for
// which should be lit. Cases open with beginTestFrame, which restores the standing drawing state,
// so an outline mode or blending set by one case does not reach the next. Shape tests draw white
// on black and pass their rule to expectLit; colour and blending tests sample chosen pixels
// instead.
const Rgb kBlack = {0, 0, 0};
const Rgb kWhite = {255, 255, 255};

// Checks every window pixel of a box a few pixels wider than (x, y, w, h) on
// each side: lit(px, py) says which ones must be white; all others must be black.
void expectLit(const Frame& frame, int x, int y, int w, int h,
               const std::function<bool(int, int)>& lit) {
    // The margin catches pixels lit just outside the shape; the loop bounds are clamped because
    // Frame::at does not check its coordinates.
    const int margin = 3;
    for (int py = std::max(0, y - margin); py <= std::min(kWindowHeight - 1, y + h + margin); ++py)
        for (int px = std::max(0, x - margin); px <= std::min(kWindowWidth - 1, x + w + margin); ++px)
            ASSERT_EQ(frame.at(px, py), lit(px, py) ? kWhite : kBlack)
                << "pixel (" << px << ", " << py << ")";
}

struct Box { int x, y, w, h; };
// The boxes include a single pixel, odd and even sides, and one near the far corner, which ends at
// column 690 of 700 and row 110 of 120, leaving room for the margin.
const Box kBoxes[] = {{10, 10, 5, 3}, {3, 4, 1, 1}, {2, 2, 16, 16}, {40, 7, 13, 9},
                      {100, 20, 64, 33}, {520, 60, 170, 50}};

TEST(Rectangle, FillCoversExactlyItsPixels) {
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(testing::Message() << "rect " << b.x << "," << b.y << " " << b.w << "x" << b.h);
        beginTestFrame();
        tkSetColor(255, 255, 255);
        tkRect(b.x, b.y, b.w, b.h);
        expectLit(readFrame(), b.x, b.y, b.w, b.h, [&](int px, int py) {
            // The far edges are excluded: the box at (10, 10) of 5 by 3 lights columns 10 to 14
            // and rows 10 to 12, 15 pixels.
            return px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h;
        });
    }
}

TEST(Rectangle, OutlineLightsOnlyTheLoopThroughItsCorners) {
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(testing::Message() << "rect " << b.x << "," << b.y << " " << b.w << "x" << b.h);
        beginTestFrame();
        tkSetColor(255, 255, 255);
        tkNoFill();
        tkRect(b.x, b.y, b.w, b.h);
        expectLit(readFrame(), b.x, b.y, b.w, b.h, [&](int px, int py) {
            // An outline includes its far edges, so it reaches one pixel beyond the fill. The 5 by
            // 3 box gives a loop of 6 by 4 pixels, 16 in all, with columns 10 to 15 and rows 10 to
            // 13.
            const bool inside = px >= b.x && px <= b.x + b.w && py >= b.y && py <= b.y + b.h;
            const bool onEdge = px == b.x || px == b.x + b.w || py == b.y || py == b.y + b.h;
            return inside && onEdge;
        });
    }
}

TEST(Rectangle, FillModeComesBackAfterOutline) {
    beginTestFrame();
    tkSetColor(255, 255, 255);
    tkNoFill();
    tkFill();
    tkRect(10, 10, 4, 4);
    // The rule tells the modes apart: an outline would leave (11, 11) dark and light column 14.
    expectLit(readFrame(), 10, 10, 4, 4, [](int px, int py) {
        return px >= 10 && px < 14 && py >= 10 && py < 14;
    });
}

TEST(Line, OnePixelWideFromFirstPointUpToSecondInEitherMode) {
    struct Case { int x1, y1, x2, y2; bool fill; };
    const Case cases[] = {
        {5, 8, 15, 8, true}, {5, 8, 15, 8, false},     // horizontal, rightwards
        {20, 3, 20, 13, true}, {20, 3, 20, 13, false}, // vertical, downwards
        {600, 100, 690, 100, true}, {650, 40, 650, 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.x1 << "," << c.y1 << " to " << c.x2
                                        << "," << c.y2 << (c.fill ? " fill" : " outline"));
        beginTestFrame();
        tkSetColor(255, 255, 255);
        if (!c.fill) tkNoFill();
        tkLine(c.x1, c.y1, c.x2, c.y2);
        // The differences serve as the box's size, so the cases must run rightwards or downwards.
        // A horizontal line has height 0, and the margin still checks three rows on either side.
        expectLit(readFrame(), c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, [&](int px, int py) {
            // The second point stays dark: from 5 to 15 the line lights columns 5 to 14, ten
            // pixels.
            if (c.y1 == c.y2) return py == c.y1 && px >= c.x1 && px < c.x2;
            return px == c.x1 && py >= c.y1 && py < c.y2;
        });
    }
}

TEST(Color, EachComponentIsAFractionOf255) {
    struct Case { const char* name; std::function<void()> set; Rgb seen; };
    // In hex, red is the highest of the three low bytes: 0xFF8040 is 255, 128, 64. Components
    // outside 0 to 255 are cut to the nearest end, and alpha has no effect while blending is off.
    const Case cases[] = {
        {"rgb", [] { tkSetColor(10, 128, 250); }, {10, 128, 250}},
        {"hex", [] { tkSetColor(0xFF8040); }, {255, 128, 64}},
        {"hex high bits ignored", [] { tkSetColor(0x7F010203); }, {1, 2, 3}},
        {"clamped", [] { tkSetColor(300, -5, 128); }, {255, 0, 128}},
        {"alpha without blending", [] { tkSetColor(90, 80, 70, 10); }, {90, 80, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginTestFrame();
        c.set();
        tkRect(0, 0, 8, 8);
        EXPECT_EQ(readFrame().at(4, 4), c.seen);
    }
}

TEST(Color, BackgroundClearsTheWholeWindow) {
    beginTestFrame({100, 150, 200});
    const Frame frame = readFrame();
    // Nine points, the corners, edge middles and centre, stand for the whole window.
    for (int y : {0, kWindowHeight / 2, kWindowHeight - 1})
        for (int x : {0, kWindowWidth / 2, kWindowWidth - 1})
            EXPECT_EQ(frame.at(x, y), (Rgb{100, 150, 200})) << x << ", " << y;
}

TEST(Blending, MixesAlphaTimesColourWithTheRestOfWhatIsBelow) {
    const Rgb below = {200, 40, 100};
    const Rgb colour = {20, 220, 60};
    for (int alpha : {0, 100, 128, 255}) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha);
        beginTestFrame();
        tkSetColor(below.r, below.g, below.b);
        tkRect(0, 0, 20, 20);
        // Blending goes on only after the lower rectangle is painted, so that one is stored
        // exactly as given.
        tkEnableAlphaBlending();
        tkSetColor(colour.r, colour.g, colour.b, alpha);
        tkRect(5, 5, 10, 10);
        tkNoFill();
        tkRect(2, 2, 16, 16);  // the outline's corners blend once, like its sides
        const Frame frame = readFrame();
        const double a = alpha / 255.0;
        auto mix = [&](int c, int b) { return a * c + (1 - a) * b; };
        // One point lies in the fill and three on the outline, which do not overlap, so each is
        // blended once. With alpha 100, red is (20 * 100 + 200 * 155) / 255 = 129.4; a corner
        // blended twice would drop to about 86.
        for (auto [x, y] : {std::pair{10, 10}, {2, 2}, {18, 18}, {10, 2}}) {
            const Rgb seen = frame.at(x, y);
            EXPECT_NEAR(seen.r, mix(colour.r, below.r), 1) << x << ", " << y;
            EXPECT_NEAR(seen.g, mix(colour.g, below.g), 1) << x << ", " << y;
            EXPECT_NEAR(seen.b, mix(colour.b, below.b), 1) << x << ", " << y;
        }
        EXPECT_EQ(frame.at(1, 1), below);
    }
}

TEST(Blending, OffAgainLaterDrawingReplacesWhatIsBelow) {
    beginTestFrame();
    tkSetColor(200, 40, 100);
    tkRect(0, 0, 20, 20);
    tkEnableAlphaBlending();
    tkDisableAlphaBlending();
    // With blending still on, alpha 100 would leave red near 129 instead of 20.
    tkSetColor(20, 220, 60, 100);
    tkRect(5, 5, 10, 10);
    EXPECT_EQ(readFrame().at(10, 10), (Rgb{20, 220, 60}));
}

}  // namespace
