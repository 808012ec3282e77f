// Placeholder: replaced by the texture implementation.
#include "tkTexture.h"
tkTexture::tkTexture() {}
tkTexture::~tkTexture() {}
void tkTexture::allocate(int, int, int) {}
void tkTexture::loadData(const unsigned char*, int, int, int) {}
void tkTexture::draw(float, float, float, float) {}
void tkTexture::allowRectangleTextures(bool) {}
