#include "tkAppRunner.h"
int main() { tkSetupOpenGL(680, 520, TK_WINDOW); return 0; }
