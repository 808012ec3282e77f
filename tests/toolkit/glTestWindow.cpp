// The drawing tests' window: the toolkit's window set-up, the run loop's frame
// start and a glReadPixels of the back buffer. Relies on freeglut and GL.
#include "glTestWindow.h"

#include "tkAppRunner.h"
#include "tkGraphics.h"
#include "tkGraphicsState.h"

#include <GL/glew.h>

Frame::Frame(int width, int height, std::vector<uint8_t> bottomUpRgb)
    : width_(width), height_(height), rgb_(std::move(bottomUpRgb)) {}

Rgb Frame::at(int x, int y) const {
    // GL reads rows bottom-up: window row y is GL row height - 1 - y.
    const size_t i = (size_t(height_ - 1 - y) * width_ + x) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

void beginTestFrame(Rgb background) {
    static bool open = false;
    if (!open) tkSetupOpenGL(kWindowWidth, kWindowHeight, TK_WINDOW);
    open = true;
    tkInitDrawingState();
    tkBackground(background.r, background.g, background.b);
    tkBeginFrame(kWindowWidth, kWindowHeight);
}

Frame readFrame() {
    std::vector<uint8_t> rgb(size_t(kWindowWidth) * kWindowHeight * 3);
    GLint alignment;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return Frame(kWindowWidth, kWindowHeight, std::move(rgb));
}
