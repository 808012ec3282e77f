// Window set-up and the run loop, over freeglut. tkSetupOpenGL opens the window
// and makes its GL context current; tkRunApp drives an application for the rest
// of the process and never returns.
#pragma once

#include "tkBaseApp.h"

enum {
    TK_WINDOW = 0,      // an ordinary window
    TK_FULLSCREEN = 1,  // a window covering the screen
    TK_GAME_MODE = 2,   // GLUT game mode (the screen taken over)
};

// Opens a double-buffered RGBA window with alpha and depth, empty title, whose
// drawing area is width by height. Ends the process with a message and status 1
// when no display can be opened.
void tkSetupOpenGL(int width, int height, int screenMode);

// Keeps app for the life of the process, calls app->setup() once and then drives
// update/draw and the input callbacks from the event loop. Never returns. At
// process end the exit handler calls app->exit() and deletes app.
[[noreturn]] void tkRunApp(tkBaseApp* app);

// Special keys (arrows, function keys) reach keyPressed/keyReleased as their
// GLUT code plus this offset; characters arrive as 0-255.
constexpr int TK_SPECIAL_KEY_OFFSET = 256;
constexpr int TK_KEY_ESCAPE = 27;
