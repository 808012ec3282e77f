// tkBaseApp: the application base class. The run loop (tkAppRunner) calls these
// virtual operations; every body here does nothing, so an application overrides
// only what it needs. Relies on nothing.
#pragma once

class tkBaseApp {
public:
    tkBaseApp() : eventX(0), eventY(0) {}
    virtual ~tkBaseApp() {}

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }
    virtual void mouseMoved(int x, int y) { (void)x; (void)y; }
    virtual void mouseDragged(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mousePressed(int x, int y, int button) { (void)x; (void)y; (void)button; }
    virtual void mouseReleased() {}

    virtual void audioReceived(float* input, int bufferSize, int nChannels) {
        (void)input; (void)bufferSize; (void)nChannels;
    }
    virtual void audioRequested(float* output, int bufferSize, int nChannels) {
        (void)output; (void)bufferSize; (void)nChannels;
    }

    // Pointer position of the latest mouse event, in window pixels; written by
    // the run loop just before each mouse callback.
    int eventX;
    int eventY;
};
