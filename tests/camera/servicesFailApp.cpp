// Camera services that cannot start: the application's setup constructs a
// grabber, which must print why and end the process with status 0 through the
// toolkit's exit path. Prints one numbered line per step it reaches.
#include "tkAppRunner.h"
#include "tkCameraServices.h"
#include "tkVideoGrabber.h"

#include <cstdio>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class servicesApp : public tkBaseApp {
public:
    ~servicesApp() override { say("3 app destroyed"); }
    void setup() override {
        say("1 setup");
        grabber = new tkVideoGrabber();
        say("setup went on after the grabber");
    }
    void exit() override { say("2 exit"); }

private:
    tkVideoGrabber* grabber = nullptr;
};

}  // namespace

int main() {
    tkCameraServicesHook = [] { return false; };
    tkSetupOpenGL(64, 64, TK_WINDOW);
    tkRunApp(new servicesApp());
}
