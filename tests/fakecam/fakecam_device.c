/* The fake capture device (see fakecam_device.h). Frame n becomes due at
 * STREAMON + n / fps (plus the stall length once past the stall start); each
 * due frame fills the oldest queued buffer or is dropped when none is queued.
 * Buffers live in one memfd so that the application's mappings stay valid after
 * the buffers are freed or the device is unplugged, as with a real driver. */
#define _GNU_SOURCE
#include "fakecam_device.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "fakecam_frames.h"
#include "fakecam_real.h"

/* reqbufs clamps a non-zero buffer count into this range. MAX_BUFFERS also sizes bufs and both
   fifos, so raising it needs no other change here. */
#define MIN_BUFFERS 2
#define MAX_BUFFERS 8
#define NS_PER_S 1000000000LL

/* A buffer goes from BUF_DEQUEUED to BUF_QUEUED in qbuf, to BUF_DONE in fill and back to
   BUF_DEQUEUED in dqbuf; STREAMOFF returns it to BUF_DEQUEUED from any state. BUF_DEQUEUED must
   stay the zero value, because alloc_buffers sets the initial states with memset. */
enum buffer_state { BUF_DEQUEUED, BUF_QUEUED, BUF_DONE };

struct fc_buffer {
    enum buffer_state state;
    uint32_t bytesused, flags, sequence;
    struct timeval timestamp;
};

/* Buffer indices in the order they entered. */
struct fifo {
    int index[MAX_BUFFERS];
    int count;
};

struct fc_device {
    struct fc_config cfg;
    char *stats_path;
    /* Changes only while no buffers exist, so buflen and stride always match it when frames are
       filled. */
    struct v4l2_pix_format fmt;  /* negotiated */
    bool gone;

    struct fc_buffer bufs[MAX_BUFFERS];
    int nbufs;
    size_t buflen, stride;  /* reported length; distance between buffers in mem */
    int memfd;
    unsigned char *mem;
    /* An index sits in queued exactly while its buffer is BUF_QUEUED and in done exactly while it
       is BUF_DONE, so never in both. */
    struct fifo queued, done;

    bool streaming;
    int64_t start_ns;
    long next;  /* number of the next frame to become due */
    /* Running totals for the life of the open device; a new STREAMON does not reset them.
       generated includes the dropped frames. */
    long dequeued, generated, dropped;
    struct fc_frames frames;
};

/* Has no bounds check. It relies on an index being in at most one fifo, once, so that count cannot
   pass MAX_BUFFERS; the state check in qbuf upholds this. */
static void fifo_push(struct fifo *f, int index) { f->index[f->count++] = index; }

/* Takes the oldest index and shifts the rest down: {3, 1, 2} returns 3 and leaves {1, 2}. The
   caller must have checked that count is above zero. */
static int fifo_pop(struct fifo *f)
{
    int index = f->index[0];
    memmove(f->index, f->index + 1, (size_t)--f->count * sizeof f->index[0]);
    return index;
}

int64_t fc_now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * NS_PER_S + ts.tv_nsec;
}

/* ---- unplugged devices: their nodes stay gone for the life of the process ---- */

#define MAX_UNPLUGGED 32
/* Keyed by the text of the configuration entry rather than by device, so the record outlives
   fc_device_free and a later open of the same entry can be refused. */
static char *unplugged[MAX_UNPLUGGED];
static int nunplugged;

bool fc_device_unplugged(const struct fc_config *cfg)
{
    for (int i = 0; i < nunplugged; i++)
        if (!strcmp(unplugged[i], cfg->entry))
            return true;
    return false;
}

/* Only marks the device. Its buffers and memfd stay until fc_device_free, while requests, poll and
   new mappings fail from now on. */
static void unplug(struct fc_device *dev)
{
    dev->gone = true;
    if (!fc_device_unplugged(&dev->cfg) && nunplugged < MAX_UNPLUGGED)
        unplugged[nunplugged++] = strdup(dev->cfg.entry);
}

/* ---- formats ---- */

static bool offers_format(const struct fc_device *dev, uint32_t fourcc)
{
    for (int i = 0; i < dev->cfg.nformats; i++)
        if (dev->cfg.formats[i] == fourcc)
            return true;
    return false;
}

/* What the driver makes of a requested format: an offered pixel format (the
 * first one when the request names another) at the offered size closest to the
 * request, closeness measured as UVC does, by the area the two do not share. */
static void negotiate(const struct fc_device *dev, struct v4l2_pix_format *pix)
{
    /* The request is read here and in the loop, before the memset below wipes it; the two steps
       cannot be swapped. */
    uint32_t fourcc = offers_format(dev, pix->pixelformat) ? pix->pixelformat : dev->cfg.formats[0];
    const struct fc_size *best = &dev->cfg.sizes[0];
    int64_t best_d = -1;
    for (int i = 0; i < dev->cfg.nsizes; i++) {
        const struct fc_size *s = &dev->cfg.sizes[i];
        int64_t w = pix->width, h = pix->height;
        int64_t common = (w < s->width ? w : s->width) * (h < s->height ? h : s->height);
        /* Both areas minus twice the overlap. For a request of 800x600, 640x480 gives 480000 +
           307200 - 2 * 307200 = 172800 and 1280x720 gives 480000 + 921600 - 2 * 480000 = 441600,
           so 640x480 wins. On a tie the size listed first stays, because the comparison is strict. */
        int64_t d = w * h + (int64_t)s->width * s->height - 2 * common;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = s;
        }
    }
    memset(pix, 0, sizeof *pix);
    pix->width = (uint32_t)best->width;
    pix->height = (uint32_t)best->height;
    pix->pixelformat = fourcc;
    pix->field = V4L2_FIELD_NONE;
    pix->bytesperline = fc_bytesperline(fourcc, best->width);
    pix->sizeimage = fc_sizeimage(fourcc, best->width, best->height);
    pix->colorspace = fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_COLORSPACE_JPEG : V4L2_COLORSPACE_SRGB;
}

static const char *format_name(uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_RGB24: return "24-bit RGB 8-8-8";
    case V4L2_PIX_FMT_BGR24: return "24-bit BGR 8-8-8";
    case V4L2_PIX_FMT_YUYV: return "YUYV 4:2:2";
    case V4L2_PIX_FMT_NV12: return "Y/UV 4:2:0";
    case V4L2_PIX_FMT_YUV420: return "Planar YUV 4:2:0";
    default: return "Motion-JPEG";
    }
}

/* Exact match only, unlike negotiate; NULL when the size is not offered. */
static const struct fc_size *find_size(const struct fc_device *dev, uint32_t w, uint32_t h)
{
    for (int i = 0; i < dev->cfg.nsizes; i++)
        if ((uint32_t)dev->cfg.sizes[i].width == w && (uint32_t)dev->cfg.sizes[i].height == h)
            return &dev->cfg.sizes[i];
    return NULL;
}

/* ---- buffers ---- */

static void free_buffers(struct fc_device *dev)
{
    if (dev->mem)
        munmap(dev->mem, dev->stride * (size_t)dev->nbufs);
    if (dev->memfd >= 0)
        FC_REAL(close)(dev->memfd);
    dev->mem = NULL;
    dev->memfd = -1;
    dev->nbufs = 0;
    dev->queued.count = dev->done.count = 0;
}

/* Expects free_buffers to have run, since it overwrites stride and memfd. Returns 0 or an errno
   value, and on failure leaves the device with no buffers. */
static int alloc_buffers(struct fc_device *dev, int count)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    dev->buflen = dev->fmt.sizeimage;
    /* Rounds up to whole pages, because each buffer is mapped by its own offset and mmap accepts
       only page-aligned ones. With 4096-byte pages, a 230400-byte image (320x240 RGB24) gets a
       stride of 57 * 4096 = 233472. */
    dev->stride = (dev->buflen + page - 1) / page * page;
    size_t total = dev->stride * (size_t)count;
    dev->memfd = memfd_create("fakecam", MFD_CLOEXEC);
    if (dev->memfd < 0)
        return ENOMEM;
    if (ftruncate(dev->memfd, (off_t)total) != 0) {
        free_buffers(dev);
        return ENOMEM;
    }
    /* FC_REAL reaches libc directly instead of the mmap that this library itself exports. */
    void *mem = FC_REAL(mmap)(NULL, total, PROT_READ | PROT_WRITE, MAP_SHARED, dev->memfd, 0);
    if (mem == MAP_FAILED) {
        free_buffers(dev);
        return ENOMEM;
    }
    dev->mem = mem;
    dev->nbufs = count;
    memset(dev->bufs, 0, sizeof dev->bufs);
    return 0;
}

/* Overwrites the whole of b, so callers must take the index out of it first. Flags follow the
   current state, so the state has to be updated before this call. */
static void describe_buffer(const struct fc_device *dev, int index, struct v4l2_buffer *b)
{
    const struct fc_buffer *buf = &dev->bufs[index];
    memset(b, 0, sizeof *b);
    b->index = (uint32_t)index;
    b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b->memory = V4L2_MEMORY_MMAP;
    b->field = V4L2_FIELD_NONE;
    b->m.offset = (uint32_t)(dev->stride * (size_t)index);
    b->length = (uint32_t)dev->buflen;
    b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    if (buf->state == BUF_QUEUED)
        b->flags |= V4L2_BUF_FLAG_QUEUED;
    if (buf->state == BUF_DONE)
        b->flags |= V4L2_BUF_FLAG_DONE;
    /* While a buffer is queued its old frame data means nothing, so those fields stay zero;
       otherwise they describe the last frame put into it. */
    if (buf->state != BUF_QUEUED) {
        b->flags |= buf->flags;
        b->bytesused = buf->bytesused;
        b->sequence = buf->sequence;
        b->timestamp = buf->timestamp;
    }
}

/* ---- frames ---- */

static bool every(long k, long n) { return k > 0 && (n + 1) % k == 0; }

/* Worked out from n each time rather than by adding up intervals, so rounding does not accumulate:
   at 30 fps frame 1 is due after 33333333 ns and frame 30 after exactly one second. With a stall
   of 3 s starting at 2 s and 10 fps, frame 19 is due at 1.9 s and frame 20 at 5 s. */
static int64_t due_ns(const struct fc_device *dev, long n)
{
    int64_t t = (int64_t)n * NS_PER_S / dev->cfg.fps;
    if (dev->cfg.stall && t >= (int64_t)(dev->cfg.stall_start * NS_PER_S))
        t += (int64_t)(dev->cfg.stall_length * NS_PER_S);
    return dev->start_ns + t;
}

/* Puts frame n, due at due, into buffer index. */
static void fill(struct fc_device *dev, int index, long n, int64_t due)
{
    struct fc_buffer *buf = &dev->bufs[index];
    unsigned char *dst = dev->mem + dev->stride * (size_t)index;
    uint32_t fourcc = dev->fmt.pixelformat;
    /* A configured lie draws the picture at another size than the negotiated one, while the format
       reported to the application stays the same. The width decides whether both lie values apply. */
    int w = dev->cfg.lie.width ? dev->cfg.lie.width : (int)dev->fmt.width;
    int h = dev->cfg.lie.width ? dev->cfg.lie.height : (int)dev->fmt.height;

    size_t size = every(dev->cfg.corrupt, n)
        ? fc_frames_garbage(fourcc, w, h, n, dst, dev->buflen)
        : fc_frames_draw(&dev->frames, dev->cfg.pattern, fourcc, w, h, n, dst, dev->buflen);
    /* Only the reported size is halved; the bytes already drawn stay in the buffer. */
    if (every(dev->cfg.truncate, n))
        size /= 2;
    /* The draw call returns the full picture size even when it copied less, so this keeps an
       honest bytesused within the buffer. The overrides below come after it because the huge value
       must exceed buflen. */
    if (size > dev->buflen)
        size = dev->buflen;
    if (dev->cfg.bytesused == FC_BYTESUSED_ZERO)
        size = 0;
    else if (dev->cfg.bytesused == FC_BYTESUSED_HUGE)
        size = dev->buflen + 4096;

    buf->bytesused = (uint32_t)size;
    buf->flags = every(dev->cfg.errflag, n) ? V4L2_BUF_FLAG_ERROR : 0;
    buf->sequence = (uint32_t)n;
    /* The stamp is the time the frame was due, not the time it was made, so lazy filling does not
       show. A due time of 1500250999 ns becomes 1 s and 500250 us. */
    buf->timestamp.tv_sec = due / NS_PER_S;
    buf->timestamp.tv_usec = due % NS_PER_S / 1000;
    buf->state = BUF_DONE;
}

/* Brings the device up to now: every frame that has become due is made. */
static void advance(struct fc_device *dev)
{
    if (!dev->streaming || dev->gone)
        return;
    int64_t now = fc_now_ns();
    for (int64_t due; (due = due_ns(dev, dev->next)) <= now; dev->next++) {
        dev->generated++;
        if (dev->queued.count == 0) {
            dev->dropped++;
            continue;
        }
        int index = fifo_pop(&dev->queued);
        fill(dev, index, dev->next, due);
        fifo_push(&dev->done, index);
    }
}

/* Failure to write is silent and does not affect the DQBUF that led here. Frames that fall due
   after the last DQBUF are not in the file. */
static void write_stats(const struct fc_device *dev)
{
    if (!dev->stats_path)
        return;
    char tmp[4200];
    snprintf(tmp, sizeof tmp, "%s.tmp", dev->stats_path);
    FILE *f = fopen(tmp, "w");
    if (!f)
        return;
    fprintf(f, "dequeued=%ld generated=%ld dropped=%ld\n", dev->dequeued, dev->generated, dev->dropped);
    if (fclose(f) == 0)
        rename(tmp, dev->stats_path);  /* readers never see half a line */
}

/* ---- requests ---- */

static int querycap(const struct fc_device *dev, struct v4l2_capability *cap)
{
    memset(cap, 0, sizeof *cap);
    snprintf((char *)cap->driver, sizeof cap->driver, "fakecam");
    /* The precision limits fit the 32-byte fields: 12 characters of text plus 19 of path, and
       below 5 plus 26, each leave room for the terminating zero. */
    snprintf((char *)cap->card, sizeof cap->card, "Fake Camera %.19s", dev->cfg.path);
    snprintf((char *)cap->bus_info, sizeof cap->bus_info, "fake:%.26s", dev->cfg.path);
    cap->version = (6 << 16) | (1 << 8);
    cap->device_caps = (dev->cfg.meta ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE) |
                       V4L2_CAP_STREAMING;
    /* the whole camera: like UVC, a video node and a metadata node */
    cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING |
                        V4L2_CAP_DEVICE_CAPS;
    return 0;
}

static int enum_fmt(const struct fc_device *dev, struct v4l2_fmtdesc *d)
{
    /* EINVAL past the last index is how an application learns that the enumeration has ended. */
    if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= (uint32_t)dev->cfg.nformats)
        return EINVAL;
    /* Saved before the memset, which clears the index along with the rest. */
    uint32_t index = d->index, fourcc = dev->cfg.formats[index];
    memset(d, 0, sizeof *d);
    d->index = index;
    d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    d->pixelformat = fourcc;
    d->flags = fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
    snprintf((char *)d->description, sizeof d->description, "%s", format_name(fourcc));
    return 0;
}

static int enum_framesizes(const struct fc_device *dev, struct v4l2_frmsizeenum *s)
{
    if (!offers_format(dev, s->pixel_format) || s->index >= (uint32_t)dev->cfg.nsizes)
        return EINVAL;
    s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s->discrete.width = (uint32_t)dev->cfg.sizes[s->index].width;
    s->discrete.height = (uint32_t)dev->cfg.sizes[s->index].height;
    return 0;
}

static int enum_frameintervals(const struct fc_device *dev, struct v4l2_frmivalenum *iv)
{
    /* Only index 0 exists, since the camera has one rate; at 30 fps the interval is 1/30 s. */
    if (!offers_format(dev, iv->pixel_format) || !find_size(dev, iv->width, iv->height) ||
        iv->index != 0)
        return EINVAL;
    iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    iv->discrete.numerator = 1;
    iv->discrete.denominator = (uint32_t)dev->cfg.fps;
    return 0;
}

/* G_FMT copies the current format, TRY_FMT negotiates without storing, and S_FMT does both. An
   unsupported request is adjusted, not refused. */
static int format(struct fc_device *dev, unsigned long request, struct v4l2_format *f)
{
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    if (request == VIDIOC_G_FMT) {
        f->fmt.pix = dev->fmt;
        return 0;
    }
    /* Existing buffers were sized for the current format, so it cannot change until REQBUFS with
       count 0 has freed them. */
    if (request == VIDIOC_S_FMT && (dev->cfg.ebusy || dev->nbufs > 0))
        return EBUSY;
    negotiate(dev, &f->fmt.pix);
    if (request == VIDIOC_S_FMT)
        dev->fmt = f->fmt.pix;
    return 0;
}

static int parm(const struct fc_device *dev, struct v4l2_streamparm *p)
{
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    /* one frame rate only: whatever is asked, this is what the camera does */
    memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe.numerator = 1;
    p->parm.capture.timeperframe.denominator = (uint32_t)dev->cfg.fps;
    return 0;
}

static int reqbufs(struct fc_device *dev, struct v4l2_requestbuffers *r)
{
    if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP)
        return EINVAL;
    /* Releasing with count 0 is allowed even for a device configured as busy. */
    if (dev->streaming || (dev->cfg.ebusy && r->count > 0))
        return EBUSY;
    /* The old set goes first, whatever the new count; if the allocation then fails, no buffers
       remain. */
    free_buffers(dev);
    r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    if (r->count == 0)
        return 0;
    /* The adjusted count is handed back to the caller: 1 becomes 2 and 20 becomes 8. */
    r->count = r->count < MIN_BUFFERS ? MIN_BUFFERS : r->count > MAX_BUFFERS ? MAX_BUFFERS : r->count;
    return alloc_buffers(dev, (int)r->count);
}

static int buffer_index(const struct fc_device *dev, const struct v4l2_buffer *b)
{
    /* With no buffers allocated nbufs is 0, so every index is refused. */
    if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP ||
        b->index >= (uint32_t)dev->nbufs)
        return -1;
    return (int)b->index;
}

/* Works before STREAMON as well, which is how buffers are made ready for the first frame. Queueing
   a buffer that is already queued or done gives EINVAL. */
static int qbuf(struct fc_device *dev, struct v4l2_buffer *b)
{
    int index = buffer_index(dev, b);
    if (index < 0 || dev->bufs[index].state != BUF_DEQUEUED)
        return EINVAL;
    dev->bufs[index].state = BUF_QUEUED;
    fifo_push(&dev->queued, index);
    describe_buffer(dev, index, b);
    return 0;
}

/* Never sleeps: EAGAIN tells the ioctl wrapper to wait and try again, or to pass the error on for
   a non-blocking descriptor. */
static int dqbuf(struct fc_device *dev, struct v4l2_buffer *b)
{
    if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP || !dev->streaming)
        return EINVAL;
    advance(dev);
    if (dev->done.count == 0)
        return EAGAIN;
    int index = fifo_pop(&dev->done);
    dev->bufs[index].state = BUF_DEQUEUED;
    describe_buffer(dev, index, b);
    dev->dequeued++;
    write_stats(dev);
    /* Checked after the frame is handed over, so with unplug = 3 the third DQBUF still succeeds
       and the next request gets ENODEV. A negative value means never. */
    if (dev->cfg.unplug >= 0 && dev->dequeued >= dev->cfg.unplug)
        unplug(dev);
    return 0;
}

static bool nospc(const struct fc_device *dev)
{
    for (int i = 0; i < dev->cfg.nnospc; i++)
        if (dev->cfg.nospc[i] == dev->fmt.pixelformat)
            return true;
    return false;
}

static int stream(struct fc_device *dev, unsigned long request, const int *type)
{
    if (*type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    /* Handled before the error cases, so stopping always works. Filled frames not yet dequeued are
       lost, and every buffer must be queued again. */
    if (request == VIDIOC_STREAMOFF) {
        dev->streaming = false;
        for (int i = 0; i < dev->nbufs; i++)
            dev->bufs[i].state = BUF_DEQUEUED;
        dev->queued.count = dev->done.count = 0;
        return 0;
    }
    if (dev->cfg.ebusy)
        return EBUSY;
    if (nospc(dev))
        return ENOSPC;
    if (dev->nbufs == 0)
        return EINVAL;
    /* A second STREAMON while streaming succeeds without restarting the clock. A fresh start
       numbers frames from 0 again, with frame 0 due at once unless a stall covers it. */
    if (!dev->streaming) {
        dev->streaming = true;
        dev->start_ns = fc_now_ns();
        dev->next = 0;
    }
    return 0;
}

static int input(unsigned long request, void *arg)
{
    if (request == VIDIOC_ENUMINPUT) {
        struct v4l2_input *in = arg;
        if (in->index != 0)
            return EINVAL;
        memset(in, 0, sizeof *in);
        snprintf((char *)in->name, sizeof in->name, "Camera 1");
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    if (request == VIDIOC_G_INPUT) {
        *(int *)arg = 0;
        return 0;
    }
    return *(int *)arg == 0 ? 0 : EINVAL;
}

int fc_device_ioctl(struct fc_device *dev, unsigned long request, void *arg)
{
    /* A request passed through a signed int can arrive with its upper 32 bits set, and would then
       match no case below. */
    request = (uint32_t)request;  /* the kernel looks at 32 bits only */
    /* Tested before anything else, so an unplugged device answers ENODEV to every request, even
       with a null argument. */
    if (dev->gone)
        return ENODEV;
    if (!arg)
        return EFAULT;
    if (request == VIDIOC_QUERYCAP)
        return querycap(dev, arg);
    if (dev->cfg.meta)
        return EINVAL;  /* a metadata node has no video to offer */
    switch (request) {
    case VIDIOC_ENUM_FMT: return enum_fmt(dev, arg);
    case VIDIOC_ENUM_FRAMESIZES: return enum_framesizes(dev, arg);
    case VIDIOC_ENUM_FRAMEINTERVALS: return enum_frameintervals(dev, arg);
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: return format(dev, request, arg);
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: return parm(dev, arg);
    case VIDIOC_REQBUFS: return reqbufs(dev, arg);
    case VIDIOC_QUERYBUF: {
        /* Reads index, type and memory from the same structure that describe_buffer then
           overwrites. */
        int index = buffer_index(dev, arg);
        if (index < 0)
            return EINVAL;
        describe_buffer(dev, index, arg);
        return 0;
    }
    case VIDIOC_QBUF: return qbuf(dev, arg);
    case VIDIOC_DQBUF: return dqbuf(dev, arg);
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: return stream(dev, request, arg);
    case VIDIOC_ENUMINPUT:
    case VIDIOC_G_INPUT:
    case VIDIOC_S_INPUT: return input(request, arg);
    default: return ENOTTY;
    }
}

/* Does not look at the done fifo: it is meant for use after DQBUF or poll has found that empty. A
   frame already due gives 0, meaning try again at once. */
int64_t fc_device_wait_ns(struct fc_device *dev)
{
    if (!dev->streaming || dev->gone || dev->queued.count == 0)
        return -1;
    int64_t wait = due_ns(dev, dev->next) - fc_now_ns();
    return wait > 0 ? wait : 0;
}

short fc_device_poll(struct fc_device *dev, short events, int64_t *wait_ns)
{
    *wait_ns = -1;
    if (dev->gone)
        return POLLERR | POLLHUP;
    if (!dev->streaming)
        return POLLERR;
    advance(dev);
    /* Yields 0 when the caller did not ask for input; the wait then stays at -1, as more time
       would not change the answer. */
    if (dev->done.count > 0)
        return events & (POLLIN | POLLRDNORM);
    *wait_ns = fc_device_wait_ns(dev);
    return 0;
}

int fc_device_map(struct fc_device *dev, size_t length, off_t offset, int flags, int *memfd)
{
    if (dev->gone)
        return ENODEV;
    /* The nbufs test must come before the modulo, because stride is zero until buffers are first
       allocated. Lengths up to the stride pass, so a caller may round the reported length up to
       whole pages. */
    if (!(flags & MAP_SHARED) || dev->nbufs == 0 || offset < 0 || length == 0 ||
        (size_t)offset % dev->stride != 0 || (size_t)offset / dev->stride >= (size_t)dev->nbufs ||
        length > dev->stride)
        return EINVAL;
    *memfd = dev->memfd;
    return 0;
}

struct fc_device *fc_device_new(const struct fc_config *cfg, const char *stats_path)
{
    /* The zeroed memory gives empty fifos, no mapping and the zero-initialised fc_frames that the
       drawing code requires. */
    struct fc_device *dev = calloc(1, sizeof *dev);
    if (!dev)
        return NULL;
    dev->cfg = *cfg;
    /* Zero would be a valid descriptor, which free_buffers would close. */
    dev->memfd = -1;
    if (stats_path && *stats_path)
        dev->stats_path = strdup(stats_path);
    /* Starts from the first listed format and size, so negotiate finds an exact match and fills in
       the derived fields. The configuration must hold at least one of each. */
    dev->fmt.pixelformat = cfg->formats[0];
    dev->fmt.width = (uint32_t)cfg->sizes[0].width;
    dev->fmt.height = (uint32_t)cfg->sizes[0].height;
    negotiate(dev, &dev->fmt);
    /* The open itself still succeeds, but the device is gone from the start and later opens of the
       entry are refused. */
    if (cfg->unplug == 0)
        unplug(dev);
    return dev;
}

void fc_device_free(struct fc_device *dev)
{
    free_buffers(dev);
    fc_frames_free(&dev->frames);
    free(dev->stats_path);
    free(dev);
}
