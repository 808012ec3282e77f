"""Cameras and displays out of step: a camera at 5 fps; a camera that stalls for
5 s and then resumes (the window is redrawn all the while, and the picture comes
back); the X server going away while the program runs (it ends with a message
and a non-zero status instead of hanging)."""
import unittest

from faults import LIVE, POINTS, SANITIZER_REPORT, FaultCase, FaultTest, frame_number, wait_still


class TimingFaults(FaultTest):
    def test_slow_camera(self):
        self.run_cases([FaultCase("camera at 5 fps", "/dev/video0,fps=5", None, LIVE)])

    def test_stall_then_resume(self):
        app = self.start("/dev/video0,stall=2:5")
        self.assertRedrawnFor(app, *POINTS[0], LIVE)
        stalled = wait_still(app)
        # The window follows the pointer while no frame comes ...
        self.assertRedrawnFor(app, *POINTS[1], LIVE)
        self.assertRedrawnFor(app, *POINTS[0], LIVE)
        # ... and the picture moves again once frames resume.
        app.wait_until(lambda im: frame_number(im) != stalled, timeout=10)
        self.assertRedrawnFor(app, *POINTS[1], LIVE)
        self.assertQuitsWithEscape(app)

    def test_x_server_goes_away(self):
        app = self.start("/dev/video0")
        self.assertRedrawnFor(app, *POINTS[0], LIVE)
        self.display.xvfb.kill()
        self.display.xvfb.wait()
        status = app.wait_exit(timeout=10)
        self.assertNotEqual(status, 0)
        self.assertRegex(app.output(), r"(?i)X server|display")
        self.assertNotRegex(app.output(), SANITIZER_REPORT)


if __name__ == "__main__":
    unittest.main()
