// A GL window for drawing tests: opened once per test program through the
// toolkit's own window set-up, with helpers to start a frame as the run loop
// does and to read back what was drawn (in window coordinates, top-left origin).
// Needs DISPLAY to name an X server.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The window's back buffer as read after drawing.
class Frame {
public:
    Frame(int width, int height, std::vector<uint8_t> bottomUpRgb);
    Rgb at(int x, int y) const;  // window pixel, (0, 0) at the top left

private:
    int width_, height_;
    std::vector<uint8_t> rgb_;
};

constexpr int kWindowWidth = 700;
constexpr int kWindowHeight = 120;

// Opens the test window on first use and starts a frame in it as the run loop
// does (cleared with the background colour, window-pixel projection), with the
// drawing layer's standing state.
void beginTestFrame(Rgb background = {0, 0, 0});
// Everything drawn since beginTestFrame.
Frame readFrame();
