// eventsApp: shows every call the run loop makes into an application, one
// numbered line each on standard output ("3: mouseDragged 10 20 button 2
// event 10 20"), so that end-to-end tests can drive it with real X events.
// EVENTS_APP_HOLD_SETUP=1 makes setup, after printing "setup", wait for a line
// on standard input: the window is open but nothing has been drawn meanwhile.
#include "tkAppRunner.h"
#include "tkGraphics.h"

#include <cstdio>
#include <cstdlib>

namespace {

unsigned lineNumber = 0;

template <typename... Args>
void report(const char* format, Args... args) {
    std::printf("%u: ", ++lineNumber);
    std::printf(format, args...);
    std::printf("\n");
}

class eventsApp : public tkBaseApp {
public:
    ~eventsApp() override { report("destructor"); }

    void setup() override {
        report("setup");
        std::fflush(stdout);
        if (std::getenv("EVENTS_APP_HOLD_SETUP")) {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) report("no line on standard input");
        }
    }
    void update() override { tkBackground(30, 60, 90); }
    void draw() override {
        tkSetColor(200, 120, 40);
        tkRect(10, 10, 100, 50);
        if (!drawn_) report("first frame");
        drawn_ = true;
    }
    void exit() override { report("exit"); }

    void keyPressed(int key) override { report("keyPressed %d", key); }
    void keyReleased(int key) override { report("keyReleased %d", key); }
    void mouseMoved(int x, int y) override {
        report("mouseMoved %d %d event %d %d", x, y, eventX, eventY);
    }
    void mouseDragged(int x, int y, int button) override {
        report("mouseDragged %d %d button %d event %d %d", x, y, button, eventX, eventY);
    }
    void mousePressed(int x, int y, int button) override {
        report("mousePressed %d %d button %d event %d %d", x, y, button, eventX, eventY);
    }
    void mouseReleased() override { report("mouseReleased event %d %d", eventX, eventY); }

private:
    bool drawn_ = false;
};

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each line reaches a pipe at once
    tkSetupOpenGL(320, 240, TK_WINDOW);
    tkRunApp(new eventsApp);
}
