// Placeholder: replaced by the OpenGL drawing layer.
#include "tkGraphics.h"
void tkBackground(int, int, int) {}
void tkSetColor(int, int, int) {}
void tkSetColor(int, int, int, int) {}
void tkSetColor(int) {}
void tkEnableAlphaBlending() {}
void tkDisableAlphaBlending() {}
void tkFill() {}
void tkNoFill() {}
void tkLine(float, float, float, float) {}
void tkRect(float, float, float, float) {}
void tkHideCursor() {}
