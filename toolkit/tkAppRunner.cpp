// Placeholder: replaced by the freeglut run loop.
#include "tkAppRunner.h"
#include <cstdlib>
void tkSetupOpenGL(int, int, int) {}
void tkRunApp(tkBaseApp*) { std::abort(); }
