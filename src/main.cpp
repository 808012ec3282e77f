// The entry point: a 680 by 520 window, the application object, and the
// toolkit's run loop, which never returns.
#include "testApp.h"
#include "tkAppRunner.h"

int main() {
    tkSetupOpenGL(680, 520, TK_WINDOW);
    tkRunApp(new testApp());
}
