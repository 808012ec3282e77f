// 2D drawing in window pixels (origin top-left, y down) with legacy OpenGL.
// Standing state: fill mode, blending off, rectangles placed by their top-left
// corner, line smoothing off. Colours are ints 0-255, each taken as a fraction of 255.
#pragma once

// Background colour that the run loop clears the window with before each draw.
void tkBackground(int r, int g, int b);

void tkSetColor(int r, int g, int b);
void tkSetColor(int r, int g, int b, int a);
void tkSetColor(int hexColor);  // 0xRRGGBB

void tkEnableAlphaBlending();   // src alpha, one minus src alpha
void tkDisableAlphaBlending();

void tkFill();    // rectangles drawn filled
void tkNoFill();  // rectangles drawn as their outline

void tkLine(float x1, float y1, float x2, float y2);  // one pixel wide
void tkRect(float x, float y, float w, float h);      // top-left corner at (x, y)

void tkHideCursor();
