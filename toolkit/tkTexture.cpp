// tkTexture: one GL texture, allocated once, refilled by sub-image uploads and
// drawn as a textured quad in window pixels. Relies on GL 1.1 texturing and,
// through GLEW, on GL_ARB_texture_rectangle when the GL offers it.
//  [X] rectangle textures (pixel coordinates) or power-of-two 2D (scaled coordinates)
//  [X] tightly packed rows of any width; storage cleared to black at allocation
//  [X] nearest filtering: one image pixel per window pixel stays exact
//  [ ] mipmaps, wrapping, reallocation on a larger upload
#include "tkTexture.h"

#include <cstdio>
#include <vector>

namespace {

bool rectangleTexturesAllowed = true;

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Sets GL_UNPACK_ALIGNMENT to 1 (rows without padding) for the life of the
// object and puts back what it found.
class TightRows {
public:
    TightRows() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved_); }

private:
    GLint saved_ = 4;
};

}  // namespace

tkTexture::tkTexture() {
    const bool rectangle = rectangleTexturesAllowed && GLEW_ARB_texture_rectangle;
    target_ = rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
}

tkTexture::~tkTexture() {
    if (id_) glDeleteTextures(1, &id_);
}

void tkTexture::allocate(int width, int height, int internalGlDataType) {
    const bool rectangle = target_ == GL_TEXTURE_RECTANGLE_ARB;
    width_ = shownWidth_ = width;
    height_ = shownHeight_ = height;
    texWidth_ = rectangle ? width : nextPowerOfTwo(width);
    texHeight_ = rectangle ? height : nextPowerOfTwo(height);
    internalFormat_ = internalGlDataType;

    if (!id_) glGenTextures(1, &id_);
    glBindTexture(target_, id_);
    glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::vector<unsigned char> black(size_t(texWidth_) * texHeight_ * 4, 0);
    {
        TightRows tight;
        glTexImage2D(target_, 0, internalFormat_, texWidth_, texHeight_, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, black.data());
    }
    glBindTexture(target_, 0);
}

void tkTexture::loadData(const unsigned char* data, int width, int height, int glDataType) {
    if (width > width_ || height > height_) {
        std::printf("image data too big for allocated texture. not uploading... \n");
        return;
    }
    shownWidth_ = width;
    shownHeight_ = height;
    glBindTexture(target_, id_);
    {
        TightRows tight;
        glTexSubImage2D(target_, 0, 0, 0, width, height, glDataType, GL_UNSIGNED_BYTE, data);
    }
    glBindTexture(target_, 0);
}

// Turns texturing on for this quad only; GL_MODULATE multiplies by the drawing colour.
void tkTexture::draw(float x, float y, float w, float h) {
    if (!id_) return;  // nothing allocated
    // Texture coordinates of the latest upload's far corner: pixels on the
    // rectangle path, fractions of the storage on the power-of-two path.
    float s = float(shownWidth_), t = float(shownHeight_);
    if (target_ == GL_TEXTURE_2D) {
        s /= float(texWidth_);
        t /= float(texHeight_);
    }
    glEnable(target_);
    glBindTexture(target_, id_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Row 0 of the image (t = 0) along the top edge, column 0 at the left.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(s, 0); glVertex2f(x + w, y);
    glTexCoord2f(s, t); glVertex2f(x + w, y + h);
    glTexCoord2f(0, t); glVertex2f(x, y + h);
    glEnd();
    glBindTexture(target_, 0);
    glDisable(target_);
}

void tkTexture::allowRectangleTextures(bool allow) { rectangleTexturesAllowed = allow; }
