// testApp: the application object. Picks the colour of the mirrored camera image
// under the pointer, fills the window with it, shows the view over the fill and
// a crosshair at the pointer. Driven by the toolkit's run loop.
#pragma once

#include <cstdint>

#include "mirrorGrabber.h"
#include "tkBaseApp.h"

class testApp : public tkBaseApp {
public:
    testApp();
    ~testApp() override;

    void setup() override;
    void update() override;
    void draw() override;

    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased() override;

    // The double translucent crosshair centred on window point (x, y).
    void drawCrosshair(int x, int y);

    mirrorGrabber* view;         // set by setup, kept for the life of the process
    unsigned char* pickedColor;  // red, green, blue of the current pick
    int16_t pointerX;            // last pointer position, window coordinates
    int16_t pointerY;
};
