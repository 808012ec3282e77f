// Window set-up and the run loop over freeglut: one window, its GL context,
// the idle/redisplay frame cycle and the input callbacks, handed to one
// application object for the rest of the process. Relies on freeglut 3
// (glutInitErrorFunc, glutCloseFunc, key-up callbacks), GLEW for extension
// queries and tkX11Window for what freeglut does not cover.
//  [X] window, full screen and game mode; RGBA + alpha, depth, double buffer
//  [X] mouse events dropped until the first frame has been shown
//  [X] Escape, the window's close button, a lost X server: the process ends via exit()
//  [ ] frame-rate limit (frames follow each other as fast as swaps allow)
#include "tkAppRunner.h"
#include "tkGraphicsState.h"
#include "tkX11Window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cerrno>  // program_invocation_short_name
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

tkBaseApp* app = nullptr;
bool firstFrameShown = false;  // mouse events count only from then on
int latestButton = 0;          // of the latest accepted press or release
int windowWidth = 0;           // the window's current size, kept up to date by
int windowHeight = 0;          // onReshape: asking X for it each frame is a round trip

// freeglut's fatal errors: a message in our words, then exit(1).
void onGlutError(const char* format, va_list args) {
    std::printf("tk: freeglut: ");
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
    std::exit(1);
}

// At-exit: the toolkit's services need no closing on Linux (the camera
// services start nothing), so this ends the application object. freeglut's own
// at-exit, registered earlier and so run later, then closes the window.
void onProcessExit() {
    tkBaseApp* ending = app;
    app = nullptr;
    ending->exit();
    delete ending;
}

void onIdle() {
    app->update();
    glutPostRedisplay();
}

void onReshape(int width, int height) {
    windowWidth = width;
    windowHeight = height;
}

void onDisplay() {
    tkBeginFrame(windowWidth, windowHeight);
    app->draw();
    glutSwapBuffers();
    firstFrameShown = true;
}

// Drops mouse events until the first frame has been shown; from then on
// records the event's position in the application before its callback.
bool acceptMouseAt(int x, int y) {
    if (!firstFrameShown) return false;
    app->eventX = x;
    app->eventY = y;
    return true;
}

void onMouseButton(int button, int state, int x, int y) {
    if (!acceptMouseAt(x, y)) return;
    latestButton = button;
    if (state == GLUT_DOWN)
        app->mousePressed(x, y, button);
    else
        app->mouseReleased();
}

void onDrag(int x, int y) {
    if (acceptMouseAt(x, y)) app->mouseDragged(x, y, latestButton);
}

void onMove(int x, int y) {
    if (acceptMouseAt(x, y)) app->mouseMoved(x, y);
}

void onKeyDown(unsigned char key, int, int) {
    app->keyPressed(key);
    if (key == TK_KEY_ESCAPE) std::exit(0);
}

void onKeyUp(unsigned char key, int, int) { app->keyReleased(key); }
void onSpecialDown(int key, int, int) { app->keyPressed(key + TK_SPECIAL_KEY_OFFSET); }
void onSpecialUp(int key, int, int) { app->keyReleased(key + TK_SPECIAL_KEY_OFFSET); }

// The window's close button: end like Escape, while the window and its
// context still exist for the application's teardown. freeglut also calls this
// when it closes the window at process end; the process is ending already then.
void onClose() {
    if (app) std::exit(0);
}

void openWindow(int width, int height, int screenMode) {
    if (screenMode == TK_GAME_MODE) {
        char mode[32];
        std::snprintf(mode, sizeof mode, "%dx%d", width, height);
        glutGameModeString(mode);
        if (glutEnterGameMode() > 0) return;
        std::printf("tk: game mode %s is not available; using a full-screen window\n", mode);
        screenMode = TK_FULLSCREEN;
    }
    glutInitWindowSize(width, height);
    glutCreateWindow("");
    if (screenMode == TK_FULLSCREEN) glutFullScreen();
}

}  // namespace

void tkSetupOpenGL(int width, int height, int screenMode) {
    tkX11RequireDisplay();
    int argc = 1;
    char* argv[] = {program_invocation_short_name, nullptr};
    glutInitErrorFunc(onGlutError);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    openWindow(width, height, screenMode);
    tkX11ExitOnLostDisplay();

    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
        std::printf("tk: GLEW could not read the GL's extensions (%s); using plain GL 1.1\n",
                    reinterpret_cast<const char*>(glewGetErrorString(glew)));
    tkX11SyncSwapsToDisplay();
    tkInitDrawingState();
}

void tkRunApp(tkBaseApp* application) {
    app = application;
    std::atexit(onProcessExit);
    app->eventX = 0;
    app->eventY = 0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(onClose);
    glutIdleFunc(onIdle);
    glutDisplayFunc(onDisplay);
    onReshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glutReshapeFunc(onReshape);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onDrag);
    glutPassiveMotionFunc(onMove);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutSpecialFunc(onSpecialDown);
    glutSpecialUpFunc(onSpecialUp);

    app->setup();
    glutMainLoop();
    std::exit(0);  // freeglut's loop does not return while the window is open
}
