/* One open fake V4L2 capture device: formats, buffers, streaming and frame
 * timing, answered the way a UVC driver answers. Frames are made lazily: each
 * call works out from CLOCK_MONOTONIC which frames have become due since the
 * last one. Not thread-safe: the caller holds one lock around every call.
 * Relies on libc, the V4L2 header and fakecam_frames. */
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>

#include "fakecam_config.h"

struct fc_device;

/* CLOCK_MONOTONIC in nanoseconds: the clock frames are timed by. */
int64_t fc_now_ns(void);

/* A new device for cfg (NULL when out of memory). stats_path, when not NULL or
 * empty, names the file rewritten with the frame counters after each DQBUF. */
struct fc_device *fc_device_new(const struct fc_config *cfg, const char *stats_path);
void fc_device_free(struct fc_device *dev);

/* True when a device with exactly this entry has been unplugged in this process:
 * its node is gone and opening it again fails. */
bool fc_device_unplugged(const struct fc_config *cfg);

/* Carries out one VIDIOC_ request; 0 or an errno value. A DQBUF that finds no
 * frame ready answers EAGAIN. */
int fc_device_ioctl(struct fc_device *dev, unsigned long request, void *arg);

/* Nanoseconds until a blocked DQBUF should look again, -1 when no frame can
 * ever arrive (nothing queued, not streaming). */
int64_t fc_device_wait_ns(struct fc_device *dev);

/* Readiness for poll: revents among events (POLLERR and POLLHUP always), and
 * in *wait_ns how long until that may change (-1: not by itself). */
short fc_device_poll(struct fc_device *dev, short events, int64_t *wait_ns);

/* Checks an mmap of length bytes at offset (a QUERYBUF m.offset); on success
 * 0 and *memfd is the file to map at the same offset; else an errno value. */
int fc_device_map(struct fc_device *dev, size_t length, off_t offset, int flags, int *memfd);
