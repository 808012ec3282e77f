// The camera view: construction, per-frame mirroring, drawing and colour lookup.
// Relies on tkVideoGrabber delivering frames of exactly width x height RGB once
// initialised at that size, and on tkTexture for the upload and the drawing.
#include "mirrorGrabber.h"

#include "mirrorRows.h"

#include <climits>
#include <cstdint>

mirrorGrabber::mirrorGrabber(int x, int y, int width, int height) { init(x, y, width, height); }
mirrorGrabber::mirrorGrabber(int x, int y) { init(x, y, 320, 240); }
mirrorGrabber::mirrorGrabber() { init(20, 20, 320, 240); }

// True for sizes whose byte count width x height x 3 is positive and fits an int.
static bool supportedSize(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * height * 3 <= INT_MAX;
}

void mirrorGrabber::init(int x, int y, int width, int height) {
    this->x = x;
    this->y = y;
    // A size the view cannot hold (zero, negative, or a byte count past int)
    // makes an empty view: the camera refuses 0 by 0 with its own message, the
    // buffer has no pixels, and every lookup answers black.
    if (!supportedSize(width, height)) width = height = 0;
    this->width = width;
    this->height = height;

    camera.setVerbose(true);
    camera.initGrabber(this->width, this->height);
    // Black until the first frame, so no stale memory is ever shown or picked
    // (the texture clears itself to black when allocated).
    mirrored = new unsigned char[size_t(this->width) * this->height * 3]();
    texture.allocate(this->width, this->height, GL_RGB);
    colorAnswer = new unsigned char[3]();
}

// The buffers go back to the allocator with the view; the members then end in
// reverse order, texture before camera.
mirrorGrabber::~mirrorGrabber() {
    delete[] mirrored;
    delete[] colorAnswer;
}

void mirrorGrabber::update() {
    camera.grabFrame();
    if (!camera.isFrameNew()) return;
    mirrorRowsBest(camera.getPixels(), mirrored, width, height);
    texture.loadData(mirrored, width, height, GL_RGB);
}

void mirrorGrabber::draw() {
    texture.draw(float(x), float(y), float(width), float(height));
}

unsigned char* mirrorGrabber::getColor(int px, int py) {
    // Window point to view pixel; 64-bit so that no sum or difference overflows.
    const int64_t c = int64_t(px) - x;
    const int64_t r = int64_t(py) - y;
    if (c >= 0 && c < width && r >= 0 && r < height) {
        const unsigned char* p = mirrored + 3 * (size_t(r) * width + size_t(c));
        colorAnswer[0] = p[0];
        colorAnswer[1] = p[1];
        colorAnswer[2] = p[2];
    } else {
        colorAnswer[0] = colorAnswer[1] = colorAnswer[2] = 0;
    }
    return colorAnswer;
}

// One pass over the frame with the fastest row mirror the CPU supports.