// tkVideoGrabber: the camera, as the program sees it. Opens the first capture
// device that works at a requested size and hands out each new frame as width x
// height RGB (red, green, blue bytes, top row first, no row padding). Never
// waits for a frame. The Linux backend is in v4l2/.
#pragma once

class tkV4l2Camera;

class tkVideoGrabber {
public:
    // Starts the platform's camera services; when they cannot start, prints a
    // message and ends the process with status 0.
    tkVideoGrabber();
    ~tkVideoGrabber();
    tkVideoGrabber(const tkVideoGrabber&) = delete;
    tkVideoGrabber& operator=(const tkVideoGrabber&) = delete;

    // When on, progress and errors are printed on standard output.
    void setVerbose(bool verbose);
    // Opens a camera at width x height (scaling what the device gives when it
    // cannot deliver that size). Returns false, after saying why when verbose,
    // when no device could be opened; the grabber then never has a new frame.
    bool initGrabber(int width, int height);
    // Takes the newest frame that arrived since the last grab, if any.
    void grabFrame();
    // True exactly when the last grabFrame brought a frame.
    bool isFrameNew() const;
    // width x height x 3 bytes; black until the first frame.
    unsigned char* getPixels();
    int getWidth() const;
    int getHeight() const;
    // Stops capture and releases the device; also done by the destructor.
    void close();

private:
    tkV4l2Camera* camera_ = nullptr;
    unsigned char* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    bool verbose_ = false;
    bool frameNew_ = false;
};
