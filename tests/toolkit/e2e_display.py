"""The run loop without a usable X server: no display at start fails at once
with a message and status 1; a server that goes away while the loop runs ends
the process with a message and a non-zero status instead of a hang."""
import os
import re
import subprocess
import unittest

EVENTS_APP = os.environ["EVENTS_APP"]
HANG = 10  # seconds after which a process counts as hung


def unused_display():
    n = 90
    while os.path.exists("/tmp/.X11-unix/X%d" % n):
        n += 1
    return ":%d" % n


def start_xvfb():
    """A private Xvfb; returns (process, DISPLAY)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp"], pass_fds=[write],
                            stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return xvfb, ":" + number


class WithoutDisplay(unittest.TestCase):
    def test_no_display_at_start_fails_at_once_with_a_message(self):
        env_unset = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        cases = [("DISPLAY unset", env_unset, r"DISPLAY is not set"),
                 ("dead display", dict(env_unset, DISPLAY=unused_display()),
                  r"no X server answers on display")]
        for name, env, message in cases:
            with self.subTest(name):
                done = subprocess.run([EVENTS_APP], env=env, capture_output=True, text=True,
                                      timeout=HANG)
                self.assertEqual(done.returncode, 1)
                self.assertRegex(done.stdout, r"^tk: cannot open a window: " + message)
                self.assertNotIn("setup", done.stdout)

    def test_lost_server_ends_the_process_with_a_message(self):
        xvfb, display = start_xvfb()
        app = subprocess.Popen([EVENTS_APP], env=dict(os.environ, DISPLAY=display),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            for line in app.stdout:
                if "first frame" in line:
                    break
            xvfb.kill()
            xvfb.wait()
            output = app.communicate(timeout=HANG)[0]
        finally:
            xvfb.kill()
            app.kill()
        self.assertNotEqual(app.returncode, 0)
        self.assertRegex(output, r"tk: lost the connection to the X server \"%s\"" % display)


if __name__ == "__main__":
    unittest.main()
