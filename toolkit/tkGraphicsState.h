// Internal to the toolkit: the drawing state that the run loop sets up around
// each frame. Pairs with tkGraphics.cpp (drawing) and tkAppRunner.cpp (loop).
// Needs the window's GL context current.
#pragma once

// Puts the GL into the drawing layer's standing state: fill mode, blending off,
// line smoothing off, no depth test, drawing colour opaque white.
void tkInitDrawingState();

// Starts a frame in a window of width x height: viewport over the whole window,
// projection in window pixels (origin top-left, y down), the colour buffer cleared
// with the background colour. The depth buffer is left as it is: nothing draws
// with a depth test, so clearing it would be a second full-window pass for nothing.
void tkBeginFrame(int width, int height);
