"""The harness itself, against a GLUT program of known behaviour (SELFTEST_APP):
finding and grabbing its window, real pointer and key events, resizing, exit
status, and the fake camera preloaded into an OpenGL program."""
import os
import tempfile
import unittest

import harness

APP = os.environ["SELFTEST_APP"]
BACKGROUND = (51, 102, 153)


class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)

    def start(self, *args, **kwargs):
        app = harness.App(self.display, argv=[APP, *args], **kwargs)
        self.addCleanup(app.kill)
        return app

    def test_window_is_found_and_grabbed(self):
        app = self.start()
        x, y, w, h = app.geometry()
        self.assertEqual((w, h), (320, 240))
        image = app.grab()
        self.assertEqual((image.width, image.height), (320, 240))
        for point in [(0, 0), (319, 239), (160, 120)]:
            self.assertEqual(image.pixel(*point), BACKGROUND, point)
        self.assertEqual(image.region(10, 10, 2, 1), [[BACKGROUND, BACKGROUND]])

    def test_pointer_and_keys_arrive_as_events(self):
        app = self.start()
        cases = [
            (lambda: app.move(10, 20), r"passive 10 20"),
            (lambda: app.down(1), r"button 0 down 10 20"),
            (lambda: app.move(30, 40), r"motion 30 40"),
            (lambda: app.up(1), r"button 0 up 30 40"),
            (lambda: app.drag(3, [(50, 60), (70, 80)]), r"button 2 down 50 60\nmotion 70 80\nbutton 2 up 70 80"),
            (lambda: app.key("a"), r"key 97\nkeyup 97"),
            (lambda: app.keydown("b"), r"key 98\n"),
            (lambda: app.keyup("b"), r"keyup 98"),
            (lambda: app.key("F1"), r"special 1\n"),
        ]
        for action, expected in cases:
            with self.subTest(expected):
                action()
                app.wait_output(expected, timeout=5)

    def test_resize_reaches_the_program(self):
        app = self.start()
        app.resize(400, 300)
        app.wait_output(r"reshape 400 300")
        image = app.wait_until(lambda im: (im.width, im.height) == (400, 300))
        self.assertEqual(image.pixel(399, 299), BACKGROUND)

    def test_exit_status_is_reported(self):
        for key, status in [("q", 3), ("Escape", 0)]:
            with self.subTest(key):
                app = self.start()
                app.key(key)
                self.assertEqual(app.wait_exit(timeout=5), status)
                self.assertFalse(app.alive())

    def test_fake_camera_inside_an_opengl_program(self):
        app = self.start("--camera", cameras="/dev/video0,size=160x120", stats=True)
        app.wait_output(r"camera: first frame")
        points = [(0, 0), (50, 60), (159, 119)]
        image = app.wait_until(lambda im: all(
            harness.decode_coords(im.pixel(*p))[:2] == p for p in points))
        self.assertEqual(image.pixel(200, 200), BACKGROUND)
        self.assertGreaterEqual(app.stats()["dequeued"], 1)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0)

    def test_coords_helpers_are_inverse(self):
        for column, row, frame in [(0, 0, 0), (639, 479, 15), (1023, 1023, 7), (256, 512, 1)]:
            rgb = harness.coords_pixel(column, row, frame)
            self.assertEqual(harness.decode_coords(rgb), (column, row, frame))

    def test_png_is_written(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "picture.png")
            harness.Image(2, 1, bytes([1, 2, 3, 4, 5, 6])).save_png(path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

if __name__ == "__main__":
    unittest.main()
