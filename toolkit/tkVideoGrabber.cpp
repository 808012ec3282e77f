// Placeholder: replaced by the camera front.
#include "tkVideoGrabber.h"
tkVideoGrabber::tkVideoGrabber() {}
tkVideoGrabber::~tkVideoGrabber() {}
void tkVideoGrabber::setVerbose(bool v) { verbose_ = v; }
bool tkVideoGrabber::initGrabber(int, int) { return false; }
void tkVideoGrabber::grabFrame() {}
bool tkVideoGrabber::isFrameNew() const { return frameNew_; }
unsigned char* tkVideoGrabber::getPixels() { return pixels_; }
int tkVideoGrabber::getWidth() const { return width_; }
int tkVideoGrabber::getHeight() const { return height_; }
void tkVideoGrabber::close() {}
