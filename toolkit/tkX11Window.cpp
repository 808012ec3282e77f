// The X11/GLX side of the window: display check, lost-display exit and swap
// sync. Relies on Xlib (XOpenDisplay, XSetIOErrorHandler, with SIGPIPE
// ignored) and GLX (glXGetCurrentDisplay/Drawable, glXQueryExtensionsString,
// glXGetProcAddressARB) with the window's GL context current for the swap sync.
#include "tkX11Window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char* displayName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

int onLostDisplay(Display*) {
    static bool lost = false;
    if (lost) _exit(1);  // broke again while ending: no second exit()
    lost = true;
    std::printf("tk: lost the connection to the X server \"%s\"; ending\n", displayName());
    std::fflush(stdout);
    std::exit(1);
}

bool hasExtension(const char* list, const char* name) {
    const size_t len = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)); p += len) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[len] == ' ' || p[len] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

void tkX11RequireDisplay() {
    // The probe connection stays open: were it the server's only client, closing
    // it would make a freshly started server reset, and freeglut's own connection
    // would then be refused.
    static Display* display = XOpenDisplay(nullptr);
    if (display) return;
    if (displayName()[0] == '\0')
        std::printf("tk: cannot open a window: DISPLAY is not set (no X server to show it on)\n");
    else
        std::printf("tk: cannot open a window: no X server answers on display \"%s\"\n",
                    displayName());
    std::fflush(stdout);
    std::exit(1);
}

void tkX11ExitOnLostDisplay() {
    // Writing to a server that has gone would raise SIGPIPE and end the process
    // silently; ignored, the write fails and Xlib calls the handler.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(onLostDisplay);
}

void tkX11SyncSwapsToDisplay() {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    auto proc = [](const char* name) {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
    };

    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        using Fn = void (*)(Display*, GLXDrawable, int);
        if (auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalEXT"))) { fn(display, drawable, 1); return; }
    }
    if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        using Fn = int (*)(unsigned);
        if (auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalMESA"))) { fn(1); return; }
    }
    if (hasExtension(extensions, "GLX_SGI_swap_control")) {
        using Fn = int (*)(int);
        if (auto fn = reinterpret_cast<Fn>(proc("glXSwapIntervalSGI"))) fn(1);
    }
}
