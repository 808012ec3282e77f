// tkTexture: an RGB(A) OpenGL texture that is allocated once, refilled from
// tightly packed pixel rows and drawn in a window rectangle. Uses rectangle
// textures when the GL offers GL_ARB_texture_rectangle (asked through GLEW),
// otherwise a power-of-two 2D texture with scaled texture coordinates.
// Needs the window's GL context current for every operation, construction included.
#pragma once

#include <GL/glew.h>

class tkTexture {
public:
    tkTexture();
    ~tkTexture();
    tkTexture(const tkTexture&) = delete;
    tkTexture& operator=(const tkTexture&) = delete;

    // Room for width x height pixels in the given internal format (GL_RGB...).
    void allocate(int width, int height, int internalGlDataType);
    // Uploads width x height pixels of glDataType (GL_RGB...), rows without padding.
    // Larger than the allocation: prints a message and changes nothing.
    void loadData(const unsigned char* data, int width, int height, int glDataType);
    // Draws the whole image with its top-left corner at (x, y), tinted by the
    // drawing colour; row 0 at the top, column 0 at the left.
    void draw(float x, float y, float w, float h);

    // Test seam: when false, new textures use the power-of-two 2D path even where
    // rectangle textures exist.
    static void allowRectangleTextures(bool allow);

private:
    GLuint id_ = 0;
    GLenum target_ = GL_TEXTURE_2D;
    int width_ = 0, height_ = 0;        // allocated image size
    int shownWidth_ = 0, shownHeight_ = 0;  // size of the latest upload, drawn whole
    int texWidth_ = 0, texHeight_ = 0;  // storage size (power of two on the 2D path)
    GLenum internalFormat_ = GL_RGB;
};
