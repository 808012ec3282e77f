"""Input: a drag with any button moves the pick like motion; buttons and keys alone
change nothing; Escape ends the program with status 0, also without a camera or
after the camera is unplugged."""
import time
import unittest

from picker import PickerTest, picks_from


class Input(PickerTest):
    def test_drag_with_each_button_moves_the_pick(self):
        for button in (1, 2, 3):
            with self.subTest(button=button):
                self.assertPicks(100, 100)
                self.app.down(button)
                self.app.move(150, 120)
                self.app.move(400, 300 + button)
                self.assertPicks(400, 300 + button)
                self.app.up(button)

    def test_buttons_and_keys_alone_change_nothing(self):
        self.assertPicks(250, 200)
        for button in (1, 2, 3):
            self.app.down(button)
            self.app.up(button)
        for key in ("a", "Z", "space", "Return", "F1", "F12", "Left", "Up", "Right", "Down", "Home"):
            self.app.key(key)
        time.sleep(0.3)
        self.assertTrue(self.app.alive())
        self.assertTrue(picks_from(self.app.grab(), 250, 200))

    def test_escape_ends_with_status_0(self):
        self.assertPicks(250, 200)
        self.assertQuitsWithEscape()


class Unplugged(PickerTest):
    cameras = "/dev/video0,fmt=RGB3,size=640x480,fps=30,unplug=20"

    def test_runs_on_after_the_camera_is_lost(self):
        self.app.wait_output(r"(?i)lost|unplugged|disconnected", timeout=10)
        self.assertPicks(300, 300)
        # The picture stands still at the last frame.
        a = self.app.grab().pixel(100, 100)
        time.sleep(0.3)
        self.assertEqual(self.app.grab().pixel(100, 100), a)
        self.assertQuitsWithEscape()


if __name__ == "__main__":
    unittest.main()
