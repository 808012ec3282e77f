// mirrorGrabber: the camera view. Opens a camera at the view's size, keeps a
// left-to-right mirrored copy of each new frame, shows it as a texture in its
// rectangle of the window and answers the colour of the mirrored image at a
// window point. Relies on the toolkit's camera (tkVideoGrabber) and texture.
#pragma once

#include "tkTexture.h"
#include "tkVideoGrabber.h"

class mirrorGrabber {
public:
    mirrorGrabber(int x, int y, int width, int height);
    mirrorGrabber(int x, int y);  // a 320 by 240 view at (x, y)
    mirrorGrabber();              // a 320 by 240 view at (20, 20)
    ~mirrorGrabber();

    // Grabs from the camera; on a new frame, mirrors it into `mirrored` and
    // uploads that to `texture`. Needs the window's GL context.
    void update();
    // Draws the texture at the view's rectangle, one image pixel per window pixel.
    void draw();
    // The mirrored image's colour at window point (px, py), black outside the
    // view. Always answers in the same three bytes, overwritten by the next call.
    unsigned char* getColor(int px, int py);

    tkVideoGrabber camera;
    unsigned char* mirrored;     // width x height x 3 bytes, RGB, top row first
    unsigned char* colorAnswer;  // the latest lookup's red, green, blue
    tkTexture texture;
    int width;
    int height;
    int x;
    int y;

private:
    void init(int x, int y, int width, int height);
};
