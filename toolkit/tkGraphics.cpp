// 2D drawing in window pixels with legacy OpenGL (immediate mode), and the
// per-frame set-up the run loop calls. Relies on GL 1.x with GLU's gluOrtho2D
// and on freeglut for the cursor.
//  [X] fill and outline rectangles, one-pixel lines, alpha blending, colours
//  [X] whole-number coordinates land on whole pixels (see the line offset below)
//  [ ] centred rectangles, smoothed lines, line widths (never needed here)
#include "tkGraphics.h"
#include "tkGraphicsState.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

struct Rgb { float r, g, b; };
Rgb background = {0.f, 0.f, 0.f};
bool filled = true;

float fraction(int component) {
    const float f = component / 255.f;
    return f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
}

// Fills cover the pixels whose centres they contain, so a fill from whole
// number x to x + w covers columns x .. x + w - 1 exactly. Lines are moved into
// the pixel below and right of their whole-number coordinates, well inside that
// pixel's diamond (3/8, not 1/2, which rounding puts on either side of a
// diamond's edge): a line from (x1, y) to (x2, y) then lights row y, columns
// x1 .. x2 - 1, and a closed loop lights each of its pixels once.
constexpr float kLineOffset = 0.375f;

void lineVertex(float x, float y) { glVertex2f(x + kLineOffset, y + kLineOffset); }

}  // namespace

void tkInitDrawingState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.f);
    glColor4f(1.f, 1.f, 1.f, 1.f);
    filled = true;
}

void tkBeginFrame(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(background.r, background.g, background.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Window pixels: (0, 0) top-left, (width, height) bottom-right.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, height, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void tkBackground(int r, int g, int b) { background = {fraction(r), fraction(g), fraction(b)}; }

void tkSetColor(int r, int g, int b) { tkSetColor(r, g, b, 255); }

void tkSetColor(int r, int g, int b, int a) {
    glColor4f(fraction(r), fraction(g), fraction(b), fraction(a));
}

void tkSetColor(int hexColor) {
    tkSetColor((hexColor >> 16) & 0xff, (hexColor >> 8) & 0xff, hexColor & 0xff);
}

// Sets GL_BLEND on with (source alpha, one minus source alpha).
void tkEnableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Sets GL_BLEND off.
void tkDisableAlphaBlending() { glDisable(GL_BLEND); }

void tkFill() { filled = true; }
void tkNoFill() { filled = false; }

void tkLine(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    lineVertex(x1, y1);
    lineVertex(x2, y2);
    glEnd();
}

void tkRect(float x, float y, float w, float h) {
    if (filled) {
        glRectf(x, y, x + w, y + h);
        return;
    }
    // Closed loop through the four corners: each outline pixel is lit once.
    glBegin(GL_LINE_LOOP);
    lineVertex(x, y);
    lineVertex(x + w, y);
    lineVertex(x + w, y + h);
    lineVertex(x, y + h);
    glEnd();
}

void tkHideCursor() { glutSetCursor(GLUT_CURSOR_NONE); }
