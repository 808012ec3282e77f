/* The libc boundary of the fake camera, loaded with LD_PRELOAD: open of any
 * "/dev/video..." path gets a fake device (from FAKECAM_DEVICES, read at every
 * such open; unlisted paths fail with ENOENT), and ioctl, mmap, poll, select and
 * close on its descriptor reach that device. Everything else goes straight to
 * libc after one table look-up, so the library can sit inside an OpenGL program.
 * [X] open/open64/openat/openat64 and their _FORTIFY_SOURCE (__open_2) forms
 * [X] blocking and O_NONBLOCK descriptors (fcntl F_SETFL is honoured too)
 * [ ] read/write I/O, dup of a fake descriptor, ppoll, epoll
 * A fake descriptor is a real eventfd, so numbers never collide. One mutex
 * guards all fake state; it is released while a blocking call sleeps. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>
#include <linux/videodev2.h>

#include "fakecam_device.h"
#include "fakecam_real.h"

#define EXPORT __attribute__((visibility("default")))
#define MAX_FD 65536

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct fc_device *devices[MAX_FD];  /* by descriptor; written under lock */

/* The device behind fd, or NULL; cheap enough for every call that passes by. */
static struct fc_device *device_of(int fd)
{
    return fd >= 0 && fd < MAX_FD ? __atomic_load_n(&devices[fd], __ATOMIC_ACQUIRE) : NULL;
}

static bool is_video_path(const char *path)
{
    return path && strncmp(path, "/dev/video", 10) == 0;
}

static int fail(int err)
{
    errno = err;
    return -1;
}

static void sleep_ns(int64_t ns)
{
    struct timespec ts = {ns / 1000000000LL, ns % 1000000000LL};
    nanosleep(&ts, NULL);
}

/* ---- open and close ---- */

static int open_fake(const char *path, int flags)
{
    pthread_mutex_lock(&lock);
    struct fc_config cfg;
    int err = fc_config_find(getenv("FAKECAM_DEVICES"), path, &cfg);
    if (!err && fc_device_unplugged(&cfg))
        err = ENOENT;
    if (!err && cfg.eacces)
        err = EACCES;
    int fd = -1;
    if (!err) {
        fd = eventfd(0, (flags & O_CLOEXEC ? EFD_CLOEXEC : 0) | (flags & O_NONBLOCK ? EFD_NONBLOCK : 0));
        if (fd < 0)
            err = errno;
    }
    if (!err) {
        struct fc_device *dev = fd < MAX_FD ? fc_device_new(&cfg, getenv("FAKECAM_STATS")) : NULL;
        if (dev) {
            __atomic_store_n(&devices[fd], dev, __ATOMIC_RELEASE);
        } else {
            FC_REAL(close)(fd);
            err = fd < MAX_FD ? ENOMEM : EMFILE;
        }
    }
    pthread_mutex_unlock(&lock);
    return err ? fail(err) : fd;
}

/* The mode argument is there only when the flags ask for one. */
#define OPEN_MODE(flags, last)                                              \
    mode_t mode = 0;                                                        \
    if ((flags) & O_CREAT || ((flags) & O_TMPFILE) == O_TMPFILE) {          \
        va_list ap;                                                         \
        va_start(ap, last);                                                 \
        mode = va_arg(ap, mode_t);                                          \
        va_end(ap);                                                         \
    }

EXPORT int open(const char *path, int flags, ...)
{
    OPEN_MODE(flags, flags);
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(open)(path, flags, mode);
}

EXPORT int open64(const char *path, int flags, ...)
{
    OPEN_MODE(flags, flags);
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(open64)(path, flags, mode);
}

EXPORT int openat(int dirfd, const char *path, int flags, ...)
{
    OPEN_MODE(flags, flags);
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(openat)(dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char *path, int flags, ...)
{
    OPEN_MODE(flags, flags);
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(openat64)(dirfd, path, flags, mode);
}

int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);

EXPORT int __open_2(const char *path, int flags)
{
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(__open_2)(path, flags);
}

EXPORT int __open64_2(const char *path, int flags)
{
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(__open64_2)(path, flags);
}

EXPORT int __openat_2(int dirfd, const char *path, int flags)
{
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(__openat_2)(dirfd, path, flags);
}

EXPORT int __openat64_2(int dirfd, const char *path, int flags)
{
    return is_video_path(path) ? open_fake(path, flags) : FC_REAL(__openat64_2)(dirfd, path, flags);
}

EXPORT int close(int fd)
{
    if (!device_of(fd))
        return FC_REAL(close)(fd);
    pthread_mutex_lock(&lock);
    struct fc_device *dev = devices[fd];
    if (dev) {
        __atomic_store_n(&devices[fd], NULL, __ATOMIC_RELEASE);
        fc_device_free(dev);
    }
    int r = FC_REAL(close)(fd);  /* while locked: the number is not reused before the slot is clear */
    pthread_mutex_unlock(&lock);
    return r;
}

/* ---- ioctl and mmap ---- */

static bool nonblocking(int fd)
{
    int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_NONBLOCK);
}

EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!device_of(fd))
        return FC_REAL(ioctl)(fd, request, arg);

    pthread_mutex_lock(&lock);
    int err;
    for (;;) {
        struct fc_device *dev = devices[fd];
        if (!dev) {
            err = EBADF;  /* closed by another thread while this one slept */
            break;
        }
        err = fc_device_ioctl(dev, request, arg);
        if (err != EAGAIN || (uint32_t)request != (uint32_t)VIDIOC_DQBUF || nonblocking(fd))
            break;
        int64_t wait = fc_device_wait_ns(dev);
        if (wait < 0) {
            err = EINVAL;  /* nothing queued: a real driver would wait for ever */
            break;
        }
        pthread_mutex_unlock(&lock);
        sleep_ns(wait);
        pthread_mutex_lock(&lock);
    }
    pthread_mutex_unlock(&lock);
    return err ? fail(err) : 0;
}

static void *map_fake(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    pthread_mutex_lock(&lock);
    struct fc_device *dev = devices[fd];
    int memfd = -1;
    int err = dev ? fc_device_map(dev, length, offset, flags, &memfd) : EBADF;
    void *p = err ? MAP_FAILED : FC_REAL(mmap)(addr, length, prot, flags, memfd, offset);
    if (p == MAP_FAILED && !err)
        err = errno;
    pthread_mutex_unlock(&lock);
    if (err)
        errno = err;
    return p;
}

EXPORT void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if (!device_of(fd))
        return FC_REAL(mmap)(addr, length, prot, flags, fd, offset);
    return map_fake(addr, length, prot, flags, fd, offset);
}

EXPORT void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset)
{
    if (!device_of(fd))
        return FC_REAL(mmap64)(addr, length, prot, flags, fd, offset);
    return map_fake(addr, length, prot, flags, fd, (off_t)offset);
}

/* ---- poll and select ---- */

static bool any_fake(const struct pollfd *fds, nfds_t n)
{
    for (nfds_t i = 0; i < n; i++)
        if (device_of(fds[i].fd))
            return true;
    return false;
}

/* poll over a mix of fake and real descriptors: the real ones are polled by the
 * kernel (the fake ones hidden as -1) for no longer than until the next fake
 * frame is due, then the fake ones are looked at again, until something is
 * ready or the timeout has passed. */
static int poll_mixed(struct pollfd *fds, nfds_t n, int timeout_ms)
{
    struct pollfd small[16];
    struct pollfd *real = n <= 16 ? small : malloc(n * sizeof *real);
    if (!real)
        return fail(ENOMEM);
    int64_t deadline = timeout_ms < 0 ? INT64_MAX : fc_now_ns() + timeout_ms * 1000000LL;
    int result;
    for (;;) {
        int64_t wait = -1;
        int ready = 0;
        pthread_mutex_lock(&lock);
        for (nfds_t i = 0; i < n; i++) {
            real[i] = fds[i];
            struct fc_device *dev = device_of(fds[i].fd) ? devices[fds[i].fd] : NULL;
            if (!dev)
                continue;
            int64_t dev_wait;
            fds[i].revents = fc_device_poll(dev, fds[i].events, &dev_wait);
            ready += fds[i].revents != 0;
            if (dev_wait >= 0 && (wait < 0 || dev_wait < wait))
                wait = dev_wait;
            real[i].fd = -1;
        }
        pthread_mutex_unlock(&lock);

        int64_t now = fc_now_ns();
        if (ready || now >= deadline)
            wait = 0;
        else if (deadline != INT64_MAX && (wait < 0 || wait > deadline - now))
            wait = deadline - now;
        int wait_ms = wait < 0 ? -1 : (int)((wait + 999999) / 1000000);
        int r = FC_REAL(poll)(real, n, wait_ms);
        if (r < 0) {
            result = -1;
            break;
        }
        for (nfds_t i = 0; i < n; i++) {
            if (real[i].fd >= 0 || fds[i].fd < 0) {
                fds[i].revents = real[i].revents;
                ready += real[i].revents != 0;
            }
        }
        if (ready || fc_now_ns() >= deadline) {
            result = ready;
            break;
        }
    }
    if (real != small)
        free(real);
    return result;
}

EXPORT int poll(struct pollfd *fds, nfds_t n, int timeout_ms)
{
    if (!any_fake(fds, n))
        return FC_REAL(poll)(fds, n, timeout_ms);
    return poll_mixed(fds, n, timeout_ms);
}

/* select as poll: only taken when a fake descriptor is among the sets. */
EXPORT int select(int nfds, fd_set *rd, fd_set *wr, fd_set *ex, struct timeval *tv)
{
    bool fake = false;
    for (int fd = 0; fd < nfds && !fake; fd++)
        fake = device_of(fd) && ((rd && FD_ISSET(fd, rd)) || (wr && FD_ISSET(fd, wr)) ||
                                 (ex && FD_ISSET(fd, ex)));
    if (!fake)
        return FC_REAL(select)(nfds, rd, wr, ex, tv);

    struct pollfd *fds = calloc((size_t)nfds, sizeof *fds);
    if (!fds)
        return fail(ENOMEM);
    nfds_t n = 0;
    for (int fd = 0; fd < nfds; fd++) {
        short ev = (rd && FD_ISSET(fd, rd) ? POLLIN : 0) | (wr && FD_ISSET(fd, wr) ? POLLOUT : 0) |
                   (ex && FD_ISSET(fd, ex) ? POLLPRI : 0);
        if (ev)
            fds[n++] = (struct pollfd){.fd = fd, .events = ev};
    }
    int timeout_ms = tv ? (int)(tv->tv_sec * 1000 + (tv->tv_usec + 999) / 1000) : -1;
    int r = poll_mixed(fds, n, timeout_ms);
    if (r >= 0) {
        r = 0;
        if (rd) FD_ZERO(rd);
        if (wr) FD_ZERO(wr);
        if (ex) FD_ZERO(ex);
        for (nfds_t i = 0; i < n; i++) {
            short re = fds[i].revents;
            if (re & POLLNVAL) {
                r = fail(EBADF);
                break;
            }
            bool in = (fds[i].events & POLLIN) && (re & (POLLIN | POLLHUP | POLLERR));
            bool out = (fds[i].events & POLLOUT) && (re & (POLLOUT | POLLERR));
            bool pri = (fds[i].events & POLLPRI) && (re & POLLPRI);
            if (in) FD_SET(fds[i].fd, rd);
            if (out) FD_SET(fds[i].fd, wr);
            if (pri) FD_SET(fds[i].fd, ex);
            r += in + out + pri;
        }
    }
    free(fds);
    return r;
}
