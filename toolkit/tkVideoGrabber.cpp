// tkVideoGrabber: the portable camera front. Owns the RGB pixel buffer that the
// program reads and hands capture to the platform backend (v4l2/tkV4l2Camera on
// Linux). Relies on tkCameraServices at construction.
#include "tkVideoGrabber.h"

#include "tkCameraServices.h"
#include "v4l2/tkV4l2Camera.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// At this limit a buffer takes 8192 * 8192 * 3 = 201326592 bytes, which still fits a 32-bit int.
constexpr int kMaxSide = 8192;
}

tkVideoGrabber::tkVideoGrabber() {
    if (!tkStartCameraServices()) {
        std::printf("[camera] cannot start the camera services; the program ends\n");
        std::fflush(stdout);
        std::exit(0);
    }
}

tkVideoGrabber::~tkVideoGrabber() {
    close();
    delete[] pixels_;
}

void tkVideoGrabber::setVerbose(bool verbose) {
    verbose_ = verbose;
    // Before initGrabber there is no camera; the stored flag then reaches the next one through its
    // constructor.
    if (camera_) camera_->setVerbose(verbose);
}

bool tkVideoGrabber::initGrabber(int width, int height) {
    // Runs before the size check, so a refused size also ends the running capture, while the old
    // pixels and dimensions stay.
    close();
    frameNew_ = false;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        if (verbose_) {
            std::printf("[camera] cannot capture at %dx%d: sizes run from 1 to %d\n", width, height,
                        kMaxSide);
            std::fflush(stdout);
        }
        return false;
    }
    delete[] pixels_;
    // Each accepted call replaces the buffer, so pointers from an earlier getPixels() dangle.
    pixels_ = new unsigned char[size_t(width) * height * 3]();  // black until the first frame
    width_ = width;
    height_ = height;

    camera_ = new tkV4l2Camera(verbose_);
    if (camera_->openFirst(width, height)) return true;
    // On failure the black buffer and new size remain readable; only the camera goes.
    delete camera_;
    camera_ = nullptr;
    return false;
}

void tkVideoGrabber::grabFrame() {
    // Without a camera, or on any other grab result, the flag drops to false.
    frameNew_ = camera_ && camera_->grab(pixels_) == tkV4l2Camera::Grab::frame;
}

bool tkVideoGrabber::isFrameNew() const { return frameNew_; }

unsigned char* tkVideoGrabber::getPixels() { return pixels_; }

int tkVideoGrabber::getWidth() const { return width_; }

int tkVideoGrabber::getHeight() const { return height_; }

void tkVideoGrabber::close() {
    // Deleting null does nothing, so repeated calls are harmless; pixels_ outlives the camera.
    delete camera_;
    camera_ = nullptr;
    frameNew_ = false;
}
