"""The run loop driven by real X events (xdotool) through eventsApp: mouse
events before the first frame are dropped while keys arrive; motion with a
button reports the latest accepted button; keys arrive pressed and released,
special keys as their code + 256; the projection follows the window's size;
Escape and the window's close button end the process with status 0 after the
application's exit() and destructor."""
import os
import re
import subprocess
import time
import unittest

import harness
from xclose import close_window

EVENTS_APP = os.environ["EVENTS_APP"]
BACKGROUND = (30, 60, 90)   # what eventsApp clears with
RECT = (200, 120, 40)       # the filled rectangle it draws at (10, 10), 100 x 50
GLUT_BUTTON = {1: 0, 2: 1, 3: 2}  # xdotool (X) button -> the button the app sees


def calls(output):
    """eventsApp's numbered lines, checked to run 1, 2, 3, ..., without their numbers."""
    lines = re.findall(r"^(\d+): (.*)$", output, re.M)
    assert [int(n) for n, _ in lines] == list(range(1, len(lines) + 1)), output
    return [text for _, text in lines]


class RunningApp(unittest.TestCase):
    def setUp(self):
        self.display = self.enterContext(harness.Display())
        self.app = harness.App(self.display, argv=[EVENTS_APP], cameras=None)
        self.addCleanup(self.app.kill)
        self.app.wait_output(r"first frame")

    def test_pointer_motion_reaches_mouse_moved(self):
        self.app.move(30, 40)
        self.app.wait_output(r"mouseMoved 30 40 event 30 40")

    def test_drag_reports_the_button_pressed(self):
        for xbutton, button in GLUT_BUTTON.items():
            with self.subTest(button=xbutton):
                y = 40 + 30 * button
                self.app.drag(xbutton, [(60, y), (80, y + 5), (90, y + 10)])
                self.app.wait_output(
                    r"mousePressed 60 %d button %d event 60 %d\n" % (y, button, y) +
                    r"\d+: mouseDragged 80 %d button %d event 80 %d\n" % (y + 5, button, y + 5) +
                    r"\d+: mouseDragged 90 %d button %d event 90 %d\n" % (y + 10, button, y + 10) +
                    r"\d+: mouseReleased event 90 %d\n" % (y + 10))

    def test_keys_arrive_pressed_and_released(self):
        keys = [("a", 97), ("space", 32), ("eacute", 233),             # characters, unsigned
                ("F1", 257), ("F12", 268), ("Left", 356), ("Up", 357),  # special: code + 256
                ("Right", 358), ("Down", 359), ("Page_Up", 360), ("Home", 362), ("Insert", 364)]
        for name, key in keys:
            with self.subTest(key=name):
                self.app.key(name)
                self.app.wait_output(r"keyPressed %d\n\d+: keyReleased %d\n" % (key, key))

    def test_escape_ends_through_exit_and_destructor(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(calls(self.app.output())[-3:], ["keyPressed 27", "exit", "destructor"])

    def test_close_button_ends_through_exit_and_destructor(self):
        close_window(self.display.env["DISPLAY"], self.app.window)
        self.assertEqual(self.app.wait_exit(), 0)
        self.assertEqual(calls(self.app.output())[-2:], ["exit", "destructor"])

    def test_drawing_follows_the_window_size(self):
        for width, height in [(500, 400), (200, 100)]:
            with self.subTest(size=(width, height)):
                self.app.resize(width, height)
                image = self.app.wait_until(
                    lambda im: (im.width, im.height) == (width, height)
                    and im.pixel(width - 1, height - 1) == BACKGROUND)
                self.assertEqual(image.pixel(10, 10), RECT)
                self.assertEqual(image.pixel(109, 59), RECT)
                self.assertEqual(image.pixel(110, 60), BACKGROUND)
                self.assertEqual(image.pixel(9, 9), BACKGROUND)


class BeforeTheFirstFrame(unittest.TestCase):
    def test_mouse_events_are_dropped_keys_are_not(self):
        with harness.Display() as display:
            app = subprocess.Popen([EVENTS_APP], env=dict(display.env, EVENTS_APP_HOLD_SETUP="1"),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            try:
                output = app.stdout.readline()
                self.assertEqual(output, "1: setup\n")
                while not display.windows():
                    time.sleep(0.05)
                window = display.windows()[0].id

                def xdotool(*args):
                    display.run("xdotool", *map(str, args))
                # The window is open, setup has not returned, nothing is drawn.
                # A press of the middle button, still held after the first frame,
                # must not count as the latest button.
                xdotool("mousemove", "--window", window, 20, 20)
                xdotool("mousemove", "--window", window, 40, 30)
                xdotool("mousedown", 2)
                xdotool("mousemove", "--window", window, 50, 35)
                xdotool("key", "b")
                xdotool("getmouselocation")  # all of it has reached the server
                app.stdin.write("\n")
                app.stdin.flush()
                for line in app.stdout:
                    output += line
                    if "first frame" in line:
                        break
                self.assertEqual(calls(output), ["setup", "keyPressed 98", "keyReleased 98",
                                                 "first frame"])

                xdotool("mousemove", "--window", window, 60, 70)
                xdotool("mouseup", 2)
                xdotool("mousemove", "--window", window, 65, 75)
                xdotool("key", "Escape")
                output += app.communicate(timeout=10)[0]
            finally:
                app.kill()
        self.assertEqual(app.returncode, 0)
        self.assertEqual(calls(output)[4:], ["mouseDragged 60 70 button 0 event 60 70",
                                 "mouseReleased event 60 70",
                                 "mouseMoved 65 75 event 65 75",
                                 "keyPressed 27", "exit", "destructor"])


if __name__ == "__main__":
    unittest.main()
