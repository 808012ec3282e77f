// The application object: set-up, the frame cycle, the crosshair and the input
// handlers. Relies on the toolkit's drawing operations and on mirrorGrabber.
#include "testApp.h"

#include "tkGraphics.h"

// Until the pointer first moves over the window the pick is taken at this point
// outside the view: the window is filled black and the crosshair lies off-screen.
static const int16_t kPointerStart = -1000;

// The low 16 bits of v's two's-complement form, read as a signed value.
static int16_t narrow16(int v) {
    const unsigned bits = unsigned(v) & 0xFFFFu;
    return int16_t(bits >= 0x8000u ? int(bits) - 0x10000 : int(bits));
}

// view and pickedColor are left for setup to set; nothing reads them before.
testApp::testApp() : pointerX(kPointerStart), pointerY(kPointerStart) {}

// Releases nothing: the view and the pick live until the process ends.
testApp::~testApp() {}

void testApp::setup() {
    view = new mirrorGrabber(20, 20, 640, 480);
    pickedColor = new unsigned char[3];
}

void testApp::update() {
    tkBackground(100, 100, 100);
    view->update();
}

void testApp::draw() {
    for (int k = 0; k < 3; ++k) pickedColor[k] = view->getColor(pointerX, pointerY)[k];
    tkSetColor(pickedColor[0], pickedColor[1], pickedColor[2]);
    tkRect(0.0f, 0.0f, 680.0f, 520.0f);

    tkSetColor(0xFFFFFF);
    view->draw();

    drawCrosshair(pointerX, pointerY);
}

// Each coordinate is an int sum converted to float afterwards, so every value
// passed is a whole number.
void testApp::drawCrosshair(int x, int y) {
    tkHideCursor();
    tkEnableAlphaBlending();
    tkNoFill();

    tkSetColor(20, 20, 20, 100);
    tkLine(float(x), float(y - 15), float(x), float(y - 5));
    tkLine(float(x - 15), float(y), float(x - 5), float(y));
    tkLine(float(x), float(y + 5), float(x), float(y + 15));
    tkLine(float(x + 5), float(y), float(x + 15), float(y));
    tkRect(float(x - 10), float(y - 10), 20.0f, 20.0f);

    tkSetColor(200, 200, 200, 100);
    tkLine(float(x + 1), float(y - 14), float(x + 1), float(y - 4));
    tkLine(float(x - 14), float(y + 1), float(x - 4), float(y + 1));
    tkLine(float(x + 1), float(y + 6), float(x + 1), float(y + 16));
    tkLine(float(x + 6), float(y + 1), float(x + 16), float(y + 1));
    tkRect(float(x - 9), float(y - 9), 20.0f, 20.0f);

    tkDisableAlphaBlending();
    tkFill();
}

void testApp::keyPressed(int) {}
void testApp::keyReleased(int) {}

void testApp::mouseMoved(int x, int y) {
    pointerX = narrow16(x);
    pointerY = narrow16(y);
}

void testApp::mouseDragged(int x, int y, int) {
    pointerX = narrow16(x);
    pointerY = narrow16(y);
}

void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased() {}
