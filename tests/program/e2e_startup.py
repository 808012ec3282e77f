"""Start-up: the 680 by 520 window with the mirrored camera at (20, 20), the camera's
messages on standard output, and a program that runs on without any camera."""
import re
import time
import unittest

from picker import BLACK, VIEW_X, VIEW_Y, PickerTest, view_mismatches


class WithCamera(PickerTest):
    def test_window_view_and_camera_messages(self):
        image = self.app.wait_until(lambda im: not view_mismatches(im, step=37), timeout=5)
        self.assertEqual((image.width, image.height), (680, 520))
        self.assertEqual(view_mismatches(image), [])
        # Until the pointer first moves the pick lies outside the view: black margins.
        for x, y in [(0, 0), (679, 519), (VIEW_X - 1, VIEW_Y), (VIEW_X, VIEW_Y - 1), (660, 499), (659, 500)]:
            self.assertEqual(image.pixel(x, y), BLACK, (x, y))
        out = self.app.output()
        self.assertIn("/dev/video0", out)
        self.assertRegex(out, r"640\s*[x×]\s*480")

    def test_command_line_arguments_change_nothing(self):
        self.app.kill()
        self.start("--fullscreen", "-x", "whatever")
        image = self.app.wait_until(lambda im: not view_mismatches(im, step=37), timeout=5)
        self.assertEqual((image.width, image.height), (680, 520))


class WithoutCamera(PickerTest):
    cameras = ""

    def test_runs_on_with_a_black_picture(self):
        time.sleep(1.0)
        self.assertTrue(self.app.alive())
        image = self.app.grab()
        self.assertEqual((image.width, image.height), (680, 520))
        for x, y in [(0, 0), (20, 20), (340, 260), (659, 499), (679, 519)]:
            self.assertEqual(image.pixel(x, y), BLACK, (x, y))
        self.assertRegex(self.app.output().lower(), r"no camera")
        self.assertQuitsWithEscape()


if __name__ == "__main__":
    unittest.main()
