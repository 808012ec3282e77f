/* xgrab: reads windows of the X server named by DISPLAY, for the end-to-end tests.
 *   xgrab WINDOW           the window's pixels as a binary PPM (P6) on standard output
 *   xgrab --geometry WIN   "x y width height" of the window on the screen
 *   xgrab --list           one line per top-level window that is mapped:
 *                          "id x y width height pid" (pid 0 when it has no _NET_WM_PID)
 *   xgrab --find-pid PID   the id of a mapped top-level window of process PID
 * Window ids are accepted in decimal or 0x hex and printed in decimal. Exit status
 * 1 with a message on standard error when the display, the window or its pixels
 * cannot be had. Relies on Xlib only (XGetImage of a window without a compositor
 * returns what is on the screen, so only the part on the screen can be read). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *program = "xgrab";
static int x_error_seen;

static int on_x_error(Display *d, XErrorEvent *e)
{
    char text[256];
    XGetErrorText(d, e->error_code, text, sizeof text);
    fprintf(stderr, "%s: X error: %s\n", program, text);
    x_error_seen = 1;
    return 0;
}

static void die(const char *what)
{
    fprintf(stderr, "%s: %s\n", program, what);
    exit(1);
}

static unsigned long parse_number(const char *s)
{
    char *end;
    unsigned long v = strtoul(s, &end, 0);
    if (end == s || *end)
        die("expected a number");
    return v;
}

static unsigned long window_pid(Display *d, Window w)
{
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    if (pid_atom == None)
        return 0;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    unsigned long pid = 0;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success && data && n == 1 && format == 32)
        pid = *(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

/* Position on the screen and size; 0 when the window does not exist. */
static int geometry(Display *d, Window w, int *x, int *y, unsigned *width, unsigned *height)
{
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child))
        return 0;
    *width = (unsigned)a.width;
    *height = (unsigned)a.height;
    return 1;
}

/* Calls found(w, pid) for every mapped top-level window, oldest first. */
static void each_top_level(Display *d, void (*found)(Display *, Window, unsigned long, void *),
                           void *ctx)
{
    Window root, parent, *children = NULL;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        die("cannot list the windows");
    for (unsigned i = 0; i < n; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found(d, children[i], window_pid(d, children[i]), ctx);
    }
    if (children)
        XFree(children);
}

static void print_window(Display *d, Window w, unsigned long pid, void *ctx)
{
    (void)ctx;
    int x, y;
    unsigned width, height;
    if (geometry(d, w, &x, &y, &width, &height))
        printf("%lu %d %d %u %u %lu\n", w, x, y, width, height, pid);
}

struct pid_search {
    unsigned long pid;
    Window found;
};

static void match_pid(Display *d, Window w, unsigned long pid, void *ctx)
{
    (void)d;
    struct pid_search *s = ctx;
    if (pid == s->pid)
        s->found = w;
}

/* Bit position of the lowest set bit of mask, and how many bits it spans. */
static void mask_shift(unsigned long mask, int *shift, int *bits)
{
    *shift = 0;
    *bits = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        (*shift)++;
    }
    while (mask & 1) {
        mask >>= 1;
        (*bits)++;
    }
}

static unsigned char channel(unsigned long pixel, int shift, int bits)
{
    unsigned long v = (pixel >> shift) & ((1UL << bits) - 1);
    return (unsigned char)(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1UL << bits) - 1));
}

/* The window's pixels; the parts off the screen (freeglut without a window
 * manager puts windows at -1,-1) have no content and come out black. */
static void grab(Display *d, Window w)
{
    int ax, ay;
    unsigned width, height;
    if (!geometry(d, w, &ax, &ay, &width, &height))
        die("no such window");
    int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    int x0 = ax < 0 ? -ax : 0, y0 = ay < 0 ? -ay : 0;
    int x1 = ax + (int)width > sw ? sw - ax : (int)width;
    int y1 = ay + (int)height > sh ? sh - ay : (int)height;

    unsigned char *out = calloc((size_t)width * height, 3);
    if (!out)
        die("out of memory");
    if (x1 > x0 && y1 > y0) {
        XImage *img = XGetImage(d, w, x0, y0, (unsigned)(x1 - x0), (unsigned)(y1 - y0), AllPlanes, ZPixmap);
        XSync(d, False);
        if (!img || x_error_seen)
            die("cannot read the window's pixels (is it mapped?)");
        int rs, rb, gs, gb, bs, bb;
        mask_shift(img->red_mask, &rs, &rb);
        mask_shift(img->green_mask, &gs, &gb);
        mask_shift(img->blue_mask, &bs, &bb);
        if (!rb || !gb || !bb)
            die("the window's visual has no RGB masks");
        for (int y = 0; y < img->height; y++) {
            unsigned char *p = out + ((size_t)(y + y0) * width + (size_t)x0) * 3;
            for (int x = 0; x < img->width; x++, p += 3) {
                unsigned long pixel = XGetPixel(img, x, y);
                p[0] = channel(pixel, rs, rb);
                p[1] = channel(pixel, gs, gb);
                p[2] = channel(pixel, bs, bb);
            }
        }
        XDestroyImage(img);
    }
    printf("P6\n%u %u\n255\n", width, height);
    fwrite(out, 3, (size_t)width * height, stdout);
    free(out);
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || (argc == 3) != (argv[1][0] == '-' && strcmp(argv[1], "--list"))) {
        fprintf(stderr, "usage: %s WINDOW | --geometry WINDOW | --list | --find-pid PID\n", program);
        return 1;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d)
        die("cannot open the display (is DISPLAY set?)");
    XSetErrorHandler(on_x_error);

    if (!strcmp(argv[1], "--list")) {
        each_top_level(d, print_window, NULL);
    } else if (!strcmp(argv[1], "--find-pid")) {
        struct pid_search s = {parse_number(argv[2]), None};
        each_top_level(d, match_pid, &s);
        if (s.found == None)
            die("no mapped window of that process");
        printf("%lu\n", s.found);
    } else if (!strcmp(argv[1], "--geometry")) {
        int x, y;
        unsigned width, height;
        if (!geometry(d, (Window)parse_number(argv[2]), &x, &y, &width, &height))
            die("no such window");
        printf("%d %d %u %u\n", x, y, width, height);
    } else {
        grab(d, (Window)parse_number(argv[1]));
    }
    XCloseDisplay(d);
    return x_error_seen ? 1 : 0;
}
