/* The floor for the whole-program figures: the least a program can do per frame
 * to show a 640x480 camera-sized image in a 680x520 window. A freeglut window,
 * one RGB texture filled once, and per frame: clear, one textured quad, swap,
 * with the next frame asked for from the idle callback as the program's run
 * loop does. With the argument "fill" it also covers the whole window with an
 * opaque rectangle first, as the program's picked-colour fill does, which shows
 * how much of the program's cost is that inherent full-window pass.
 * Relies on freeglut and legacy OpenGL only. */
#include <GL/freeglut.h>
#include <stdlib.h>
#include <string.h>

enum { W = 640, H = 480, WINDOW_W = 680, WINDOW_H = 520 };

static int fill;

static void display(void) {
    glClear(GL_COLOR_BUFFER_BIT);
    if (fill) {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.2f, 0.4f, 0.6f);
        glRectf(0, 0, WINDOW_W, WINDOW_H);
        glColor3f(1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(20, 20);
    glTexCoord2f(1, 0); glVertex2f(20 + W, 20);
    glTexCoord2f(1, 1); glVertex2f(20 + W, 20 + H);
    glTexCoord2f(0, 1); glVertex2f(20, 20 + H);
    glEnd();
    glutSwapBuffers();
}

static void idle(void) { glutPostRedisplay(); }

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    fill = argc > 1 && strcmp(argv[1], "fill") == 0;
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(WINDOW_W, WINDOW_H);
    glutCreateWindow("");

    unsigned char* pixels = malloc((size_t)W * H * 3);
    for (size_t i = 0; i < (size_t)W * H * 3; ++i) pixels[i] = (unsigned char)i;
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, W, H, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    free(pixels);
    glEnable(GL_TEXTURE_2D);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WINDOW_W, WINDOW_H, 0, -1, 1);  /* window pixels, y down */
    glMatrixMode(GL_MODELVIEW);
    glClearColor(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);

    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
