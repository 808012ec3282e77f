/* A small GLUT program for testing the end-to-end harness: a 320x240 window
 * cleared to (51, 102, 153) that prints each input event as one line
 * ("passive X Y", "motion X Y", "button B down|up X Y", "key C", "keyup C",
 * "special K", "reshape W H"). Escape ends it with status 0, 'q' with status 3.
 * With --camera it also streams 160x120 RGB3 from /dev/video0 through plain
 * V4L2 calls and draws each frame at the window's top-left corner, row 0 at the
 * top, so the fake camera can be checked inside a real OpenGL program.
 * Relies on freeglut, legacy OpenGL and the V4L2 kernel interface. */
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

enum { CAM_W = 160, CAM_H = 120, NBUF = 2 };

static int win_h = 240;
static int cam_fd = -1;
static unsigned char *cam_buf[NBUF];
static unsigned char frame[CAM_W * CAM_H * 3];
static int have_frame;

static int camera_fail(const char *what)
{
    printf("camera: %s: %s\n", what, strerror(errno));
    return -1;
}

static int camera_open(void)
{
    cam_fd = open("/dev/video0", O_RDWR | O_NONBLOCK);
    if (cam_fd < 0)
        return camera_fail("open");
    struct v4l2_format f = {.type = V4L2_BUF_TYPE_VIDEO_CAPTURE};
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    f.fmt.pix.width = CAM_W;
    f.fmt.pix.height = CAM_H;
    if (ioctl(cam_fd, VIDIOC_S_FMT, &f) < 0)
        return camera_fail("S_FMT");
    if (f.fmt.pix.width != CAM_W || f.fmt.pix.height != CAM_H || f.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
        printf("camera: not offered at %dx%d RGB3\n", CAM_W, CAM_H);
        return -1;
    }
    struct v4l2_requestbuffers r = {.count = NBUF, .type = V4L2_BUF_TYPE_VIDEO_CAPTURE,
                                    .memory = V4L2_MEMORY_MMAP};
    if (ioctl(cam_fd, VIDIOC_REQBUFS, &r) < 0 || r.count < NBUF)
        return camera_fail("REQBUFS");
    for (int i = 0; i < NBUF; i++) {
        struct v4l2_buffer b = {.index = i, .type = V4L2_BUF_TYPE_VIDEO_CAPTURE,
                                .memory = V4L2_MEMORY_MMAP};
        if (ioctl(cam_fd, VIDIOC_QUERYBUF, &b) < 0)
            return camera_fail("QUERYBUF");
        cam_buf[i] = mmap(NULL, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, cam_fd, b.m.offset);
        if (cam_buf[i] == MAP_FAILED)
            return camera_fail("mmap");
        if (ioctl(cam_fd, VIDIOC_QBUF, &b) < 0)
            return camera_fail("QBUF");
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (ioctl(cam_fd, VIDIOC_STREAMON, &type) < 0)
        return camera_fail("STREAMON");
    printf("camera: streaming %dx%d\n", CAM_W, CAM_H);
    return 0;
}

static void camera_poll(void)
{
    struct v4l2_buffer b = {.type = V4L2_BUF_TYPE_VIDEO_CAPTURE, .memory = V4L2_MEMORY_MMAP};
    if (ioctl(cam_fd, VIDIOC_DQBUF, &b) < 0)
        return;
    if (b.bytesused == sizeof frame) {
        memcpy(frame, cam_buf[b.index], sizeof frame);
        if (!have_frame)
            printf("camera: first frame\n");
        have_frame = 1;
        glutPostRedisplay();
    }
    ioctl(cam_fd, VIDIOC_QBUF, &b);
}

static void display(void)
{
    glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (have_frame) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glWindowPos2i(0, win_h);  /* GL counts rows from the bottom: start at the top */
        glPixelZoom(1, -1);
        glDrawPixels(CAM_W, CAM_H, GL_RGB, GL_UNSIGNED_BYTE, frame);
    }
    glutSwapBuffers();
}

static void idle(void)
{
    if (cam_fd >= 0)
        camera_poll();
    usleep(2000);
}

static void reshape(int w, int h)
{
    win_h = h;
    glViewport(0, 0, w, h);
    printf("reshape %d %d\n", w, h);
}

static void keyboard(unsigned char key, int x, int y)
{
    (void)x, (void)y;
    printf("key %d\n", key);
    if (key == 27)
        exit(0);
    if (key == 'q')
        exit(3);
}

static void keyboard_up(unsigned char key, int x, int y)
{
    (void)x, (void)y;
    printf("keyup %d\n", key);
}

static void special(int key, int x, int y)
{
    (void)x, (void)y;
    printf("special %d\n", key);
}

static void mouse(int button, int state, int x, int y)
{
    printf("button %d %s %d %d\n", button, state == GLUT_DOWN ? "down" : "up", x, y);
}

static void motion(int x, int y) { printf("motion %d %d\n", x, y); }
static void passive(int x, int y) { printf("passive %d %d\n", x, y); }

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(320, 240);
    glutCreateWindow("");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboard_up);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passive);
    if (argc > 1 && !strcmp(argv[1], "--camera"))
        camera_open();
    glutMainLoop();
    return 0;
}
