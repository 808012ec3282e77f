// The application's pointer handlers: motion and drag store the position narrowed
// to 16 bits, nothing clamped; keys and buttons change nothing.
#include <gtest/gtest.h>

#include "testApp.h"

namespace {

// Calls the pointer handlers directly on fresh testApp objects, with no window or run loop, and
// then reads pointerX and pointerY. The parameterized test feeds each pair of delivered and stored
// values through both motion and drag; the plain tests cover the starting position, drags beyond
// the edge and the handlers that must not touch the position.
struct Narrowing { int delivered; int16_t stored; };
void PrintTo(const Narrowing& n, std::ostream* os) { *os << n.delivered << " -> " << n.stored; }

class PointerNarrowing : public ::testing::TestWithParam<Narrowing> {};

TEST_P(PointerNarrowing, MotionAndDragStoreTheLow16Bits) {
    const auto [delivered, stored] = GetParam();
    testApp app;
    app.mouseMoved(delivered, delivered);
    EXPECT_EQ(app.pointerX, stored);
    EXPECT_EQ(app.pointerY, stored);
    for (int button : {0, 1, 2}) {
        testApp dragged;
        // A different y shows that the two coordinates are stored separately.
        dragged.mouseDragged(delivered, 7, button);
        EXPECT_EQ(dragged.pointerX, stored) << "button " << button;
        EXPECT_EQ(dragged.pointerY, 7);
    }
}

// Values outside -32768 to 32767 wrap modulo 65536: 65636 - 65536 = 100, and -32769 + 65536 =
// 32767.
INSTANTIATE_TEST_SUITE_P(Values, PointerNarrowing,
                         ::testing::Values(Narrowing{0, 0}, Narrowing{-5, -5}, Narrowing{679, 679},
                                           Narrowing{700, 700}, Narrowing{32767, 32767},
                                           Narrowing{32768, -32768}, Narrowing{65535, -1},
                                           Narrowing{65536, 0}, Narrowing{65636, 100},
                                           Narrowing{-32768, -32768}, Narrowing{-32769, 32767}),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -5 becomes "minus5".
                             const int v = info.param.delivered;
                             return (v < 0 ? "minus" + std::to_string(-v) : std::to_string(v));
                         });

TEST(Pointer, DragOutsideTheWindowIsKeptAsItCame) {
    testApp app;
    app.mouseDragged(-5, -12, 0);
    EXPECT_EQ(app.pointerX, -5);
    EXPECT_EQ(app.pointerY, -12);
}

TEST(Pointer, KeysAndButtonsLeaveThePositionAlone) {
    testApp app;
    // Two different non-zero values make a reset or a swap visible.
    app.mouseMoved(123, 456);
    app.keyPressed('a');
    app.keyReleased('a');
    app.keyPressed(256 + 1);  // F1
    app.keyReleased(256 + 100);  // Left arrow
    app.mousePressed(5, 6, 0);
    app.mouseReleased();
    EXPECT_EQ(app.pointerX, 123);
    EXPECT_EQ(app.pointerY, 456);
}

TEST(Pointer, StartsOutsideTheWindow) {
    testApp app;
    EXPECT_LT(app.pointerX, 0);
    EXPECT_LT(app.pointerY, 0);
}

}  // namespace
