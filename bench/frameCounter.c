/* A preload library for the whole-program figures: counts, without changing
 * what the program does, the frames it shows (glXSwapBuffers) and the camera
 * frames it mirrors (each mirrored frame is uploaded once with glTexSubImage2D).
 * For 640x480 RGB uploads it also reads the frame number that the fake camera's
 * "coords" pattern carries (high nibble of the blue byte; the mirrored buffer's
 * first pixel is the camera's column 639 of row 0) and counts uploads that
 * repeat the previous frame and frames skipped between two uploads.
 * The counters live in the file named by FRAMECOUNT_FILE, mapped shared, as four
 * little-endian 64-bit numbers: swaps, uploads, repeated, skipped; so they can
 * be read however the process ends. Relies on dlsym(RTLD_NEXT) and mmap. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

struct counters {
    uint64_t swaps, uploads, repeated, skipped;
};

static struct counters* counters(void) {
    static struct counters* c;
    static struct counters none;
    if (!c) {
        const char* path = getenv("FRAMECOUNT_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
        void* p = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, sizeof *c) == 0)
            p = mmap(NULL, sizeof *c, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0) close(fd);
        c = p == MAP_FAILED ? &none : p;
    }
    return c;
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real) real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    counters()->swaps++;
    real(dpy, drawable);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                     GLenum format, GLenum type, const void* data) {
    static void (*real)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    static int last = -1;
    if (!real) real = (void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                const void*))dlsym(RTLD_NEXT, "glTexSubImage2D");
    if (w == 640 && h == 480 && format == GL_RGB && type == GL_UNSIGNED_BYTE && data) {
        struct counters* c = counters();
        const int frame = ((const unsigned char*)data)[2] >> 4;
        c->uploads++;
        if (last >= 0) {
            const int step = (frame - last + 16) % 16;
            if (step == 0) c->repeated++;
            else c->skipped += (uint64_t)(step - 1);
        }
        last = frame;
    }
    real(target, level, x, y, w, h, format, type, data);
}
