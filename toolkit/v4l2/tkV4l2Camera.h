// tkV4l2Camera: the Linux camera backend behind tkVideoGrabber, over the kernel's
// V4L2 interface used directly (open, ioctl, mmap, poll on /dev/videoN), with
// memory-mapped streaming buffers; frames go through tkPixelConverter.
//  [X] /dev/video0 .. /dev/video63 in turn; nodes without video capture in
//      their device_caps (a UVC metadata node), busy or refused nodes skipped
//  [X] format chosen from what the camera offers (rule above chooseModes)
//  [X] grab never waits and keeps only the newest frame; older ones go back
//  [X] bad buffers dropped and re-queued; ENOSPC at stream-on falls back;
//      an unplugged camera is released at once
//  [X] messages on standard output when verbose, each fault once
//  [ ] multi-planar devices, user-pointer or DMABUF buffers, controls
#pragma once

#include "tkPixelConvert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class tkV4l2Camera {
public:
    enum class Grab { frame, noFrame, error };

    explicit tkV4l2Camera(bool verbose) : verbose_(verbose) {}
    ~tkV4l2Camera() { shutdown(); }
    tkV4l2Camera(const tkV4l2Camera&) = delete;
    tkV4l2Camera& operator=(const tkV4l2Camera&) = delete;

    void setVerbose(bool verbose) { verbose_ = verbose; }

    // Tries the devices in turn and keeps the first that streams, delivering
    // width x height RGB. False, after saying why, when none does.
    bool openFirst(int width, int height);

    // The newest frame since the last grab, converted into dstRGB (width x
    // height x 3). noFrame when none came or it was dropped; error when the
    // device failed (an unplugged device is released and gives noFrame after).
    Grab grab(uint8_t* dstRGB);

    // Stops streaming, unmaps the buffers and closes the device, if any.
    void shutdown();

private:
    struct Mode {
        uint32_t fourcc;
        int width, height;
    };
    struct Buffer {
        void* start;
        size_t length;
    };
    enum class Step { ok, next, giveUp };  // this mode works / try another / leave the device

    bool tryDevice(const std::string& path, int width, int height, bool* existed);
    bool open(const std::string& path, bool* existed);
    std::vector<Mode> chooseModes(int width, int height);
    Step init(const Mode& mode, int width, int height);
    Step start();
    void stop();
    void uninit();
    void close();
    bool queue(uint32_t index);
    void lost(const char* what);

    void say(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void sayFailed(const std::string& path, const char* doing, int err) const;
    void sayOnce(unsigned fault, const char* format, ...) __attribute__((format(printf, 3, 4)));

    bool verbose_;
    int fd_ = -1;
    std::string path_;
    bool streaming_ = false;
    Mode got_ = {0, 0, 0};  // what the driver settled on
    int outWidth_ = 0, outHeight_ = 0;
    std::vector<Buffer> buffers_;
    tkPixelConverter converter_;
    unsigned reported_ = 0;  // faults already reported (bit per fault)
};
