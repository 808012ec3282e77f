// The camera view in a real GL window with the fake camera: its construction, the
// colour lookup at window points, and the frames it mirrors into its buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "mirrorGrabber.h"

namespace {

// Checks mirrorGrabber against a fake camera described by an environment variable, which has to be
// set before a view is constructed. The lookup tests fill the view's buffer by hand, so getColor
// is judged apart from any camera frame. The frame tests poll update until a frame arrives and
// then decode the coordinates packed into each pixel, which tell where in the camera's image it
// came from.
void useCameras(const char* devices) { setenv("FAKECAM_DEVICES", devices, 1); }

// Decodes the fake camera's coordinate pattern: camera column, row and frame (mod 16).
struct Source { int column, row, frame; };
// The third byte holds bits 8 and 9 of the column, then those of the row, then the frame. Bytes
// 127, 223, 86 give column 127 + 2 * 256 = 639, row 223 + 256 = 479 and frame 5.
Source decode(const unsigned char* p) {
    return {p[0] | (p[2] & 3) << 8, p[1] | (p[2] >> 2 & 3) << 8, p[2] >> 4};
}

// Updates the view until the camera brings a frame; false after a few seconds without.
bool updateUntilNewFrame(mirrorGrabber& view) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < end;) {
        view.update();
        // The flag is read straight after update, before another update can replace the frame it
        // speaks of.
        if (view.camera.isFrameNew()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(View, TheProgramsViewOpensTheCameraAt640By480WithItsMessagesOn) {
    useCameras("/dev/video0,fmt=RGB3,size=640x480");
    // Capturing starts before the constructor because that is where the messages are printed, and
    // ends before the checks so that their own output is not swallowed.
    testing::internal::CaptureStdout();
    mirrorGrabber view(20, 20, 640, 480);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(view.x, 20);
    EXPECT_EQ(view.y, 20);
    EXPECT_EQ(view.width, 640);
    EXPECT_EQ(view.height, 480);
    EXPECT_EQ(view.camera.getWidth(), 640);
    EXPECT_EQ(view.camera.getHeight(), 480);
    EXPECT_NE(out.find("/dev/video0"), std::string::npos) << out;
    // Black until the first frame.
    const std::vector<unsigned char> black(640 * 480 * 3, 0);
    EXPECT_TRUE(std::equal(black.begin(), black.end(), view.mirrored));
}

TEST(View, ShorterConstructorsGiveA320By240View) {
    useCameras("");
    mirrorGrabber at(5, 7), standard;
    EXPECT_EQ((std::vector<int>{at.x, at.y, at.width, at.height}), (std::vector<int>{5, 7, 320, 240}));
    EXPECT_EQ((std::vector<int>{standard.x, standard.y, standard.width, standard.height}),
              (std::vector<int>{20, 20, 320, 240}));
}

TEST(View, UnsupportedSizesMakeAnEmptyViewThatAnswersBlack) {
    useCameras("/dev/video0,fmt=RGB3,size=640x480");
    // Besides zero and negative sides, the list has products that break 32-bit arithmetic: 65536 *
    // 65536 wraps to 0, and 40000 * 20000 fits an int, but its three bytes per pixel,
    // 2,400,000,000, do not.
    struct { int w, h; } sizes[] = {{0, 480}, {640, 0}, {-640, 480}, {-1, -1}, {65536, 65536}, {40000, 20000}};
    for (const auto& s : sizes) {
        mirrorGrabber view(20, 20, s.w, s.h);
        EXPECT_EQ(view.width * view.height, 0) << s.w << "x" << s.h;
        // Updating and drawing must also work on an empty view. The point looked up next is its
        // top-left corner, which would be inside a view of any real size.
        view.update();
        view.draw();
        const unsigned char* c = view.getColor(20, 20);
        EXPECT_EQ(c[0] | c[1] | c[2], 0);
    }
}

// A view without a camera whose buffer is filled by hand: pixel (r, c) holds
// (c & 255, r & 255, c >> 8 | (r >> 8) << 2).
class Lookup : public ::testing::Test {
protected:
    // One view serves the whole suite; its tests only look colours up, so the pattern written here
    // stays valid for each of them.
    static void SetUpTestSuite() {
        useCameras("");
        view = new mirrorGrabber(20, 20, 640, 480);
        for (int r = 0; r < 480; ++r)
            for (int c = 0; c < 640; ++c) {
                unsigned char* p = view->mirrored + 3 * (r * 640 + c);
                p[0] = c & 255;
                p[1] = r & 255;
                // Column 639 and row 479 give 2 | 1 << 2 = 6, the bits above the low eight of each
                // coordinate.
                p[2] = (c >> 8) | (r >> 8) << 2;
            }
    }
    static void TearDownTestSuite() { delete view; }
    static mirrorGrabber* view;
};
mirrorGrabber* Lookup::view;

TEST_F(Lookup, PointsInsideAnswerTheirPixelAndOutsideBlack) {
    // The view covers 20 to 659 across and 20 to 499 down, so 660 and 500 are the first
    // coordinates outside. The extreme integers would expose an offset calculation that wraps back
    // into range; the lowest is written as a subtraction because 2147483648 does not fit an int.
    struct Case { int px, py; bool inside; int column = 0, row = 0; } cases[] = {
        {20, 20, true, 0, 0},       {659, 20, true, 639, 0},   {20, 499, true, 0, 479},
        {659, 499, true, 639, 479}, {340, 260, true, 320, 240}, {21, 20, true, 1, 0},
        {660, 20, false},  {660, 499, false}, {20, 500, false},   {659, 500, false}, {660, 500, false},
        {19, 20, false},   {20, 19, false},   {-1, -1, false},    {-20, 100, false}, {679, 519, false},
        {700, 300, false}, {0, 0, false},     {2147483647, 20, false}, {20, -2147483647 - 1, false},
    };
    for (const auto& t : cases) {
        const unsigned char* c = view->getColor(t.px, t.py);
        if (t.inside) {
            EXPECT_EQ(c[0] | (c[2] & 3) << 8, t.column) << t.px << "," << t.py;
            EXPECT_EQ(c[1] | (c[2] >> 2) << 8, t.row) << t.px << "," << t.py;
        } else {
            EXPECT_EQ(c[0] | c[1] | c[2], 0) << t.px << "," << t.py;
        }
    }
}

TEST_F(Lookup, EveryCallAnswersInTheSameTripleOverwrittenByTheNext) {
    unsigned char* first = view->getColor(100, 100);
    // Window column 100 is view column 100 - 20 = 80.
    EXPECT_EQ(first[0], 80);
    EXPECT_EQ(view->getColor(100, 100), first);
    EXPECT_EQ(view->getColor(100, 100), first);
    EXPECT_EQ(view->getColor(5, 5), first);
    EXPECT_EQ(first[0] | first[1] | first[2], 0) << "the outside lookup overwrote the answer with black";
}

TEST(ViewFrames, EachNewFrameIsMirroredIntoTheBuffer) {
    useCameras("/dev/video0,fmt=RGB3,size=640x480,fps=60");
    mirrorGrabber view(20, 20, 640, 480);
    ASSERT_TRUE(updateUntilNewFrame(view));
    // Only the frame number is kept, because the second frame overwrites the same buffer.
    const int firstFrame = decode(view.mirrored).frame;
    ASSERT_TRUE(updateUntilNewFrame(view));
    const int secondFrame = decode(view.mirrored).frame;
    EXPECT_NE(firstFrame, secondFrame);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c) {
            const Source s = decode(view.mirrored + 3 * (r * 640 + c));
            ASSERT_EQ(s.column, 639 - c) << r << "," << c;
            ASSERT_EQ(s.row, r) << r << "," << c;
            // One frame number in all pixels shows that the second frame replaced the first
            // completely.
            ASSERT_EQ(s.frame, secondFrame) << "a pixel of an earlier frame is left at " << r << "," << c;
        }
    // The lookup answers the frame's pixel (r, width - 1 - c) at (x + c, y + r).
    const unsigned char* c = view.getColor(20 + 5, 20 + 7);
    EXPECT_EQ(decode(c).column, 634);
    EXPECT_EQ(decode(c).row, 7);
}

TEST(ViewFrames, AnUpdateWithoutANewFrameChangesNothing) {
    useCameras("/dev/video0,fmt=RGB3,size=640x480,fps=4");
    mirrorGrabber view(20, 20, 640, 480);
    ASSERT_TRUE(updateUntilNewFrame(view));
    // A copy is needed since updates write into the view's buffer in place.
    const std::vector<unsigned char> before(view.mirrored, view.mirrored + 640 * 480 * 3);
    view.update();  // the next frame is a quarter of a second away
    // The comparison means something only if no frame came in, so the test stops here otherwise.
    ASSERT_FALSE(view.camera.isFrameNew());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), view.mirrored));
}

TEST(ViewFrames, WithoutACameraTheBufferStaysBlack) {
    useCameras("");
    mirrorGrabber view(20, 20, 640, 480);
    for (int i = 0; i < 50; ++i) view.update();
    EXPECT_FALSE(view.camera.isFrameNew());
    const unsigned char* c = view.getColor(340, 260);
    EXPECT_EQ(c[0] | c[1] | c[2], 0);
}

}  // namespace
