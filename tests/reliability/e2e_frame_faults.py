"""Cameras that deliver bad buffers: unplugged after some frames, every k-th frame
corrupt, truncated or flagged as an error, bytesused 0 or beyond the buffer, and
frames of another size than the format the driver agreed to. The program drops
what it cannot use (saying so where the fault can be seen), goes on showing the
good frames, keeps redrawing, and Escape ends it with status 0."""
import unittest

from faults import LIVE, NONE, STILL, FaultCase, FaultTest

MJPG = "/dev/video0,fmt=MJPG,pattern=gradient"  # lossy: compared to itself, not to the pattern

CASES = [
    FaultCase("unplugged after 30 frames", "/dev/video0,unplug=30", r"(?i)lost|unplugged", STILL),
    # A raw frame of garbage cannot be told from a picture: it is shown, and the next replaces it.
    FaultCase("every 3rd raw frame corrupt", "/dev/video0,corrupt=3", None, LIVE),
    FaultCase("every 3rd JPEG corrupt", MJPG + ",corrupt=3", r"(?i)jpe?g", LIVE, exact=False),
    FaultCase("every 2nd raw frame truncated", "/dev/video0,truncate=2", r"(?i)short", LIVE),
    # A JPEG cut short may still decode (its lower part grey): it need not be dropped.
    FaultCase("every 2nd JPEG truncated", MJPG + ",truncate=2", None, LIVE, exact=False),
    FaultCase("every 2nd buffer flagged as an error", "/dev/video0,errflag=2",
              r"(?i)damaged|error", LIVE),
    FaultCase("bytesused 0", "/dev/video0,bytesused=0", r"(?i)bytes", NONE),
    FaultCase("bytesused beyond the buffer", "/dev/video0,bytesused=huge", r"(?i)bytes", NONE),
    FaultCase("raw frames smaller than agreed", "/dev/video0,lie=320x240", r"(?i)short", NONE),
    # Rows of 800 read as rows of 640: a scrambled but harmless picture.
    FaultCase("raw frames larger than agreed", "/dev/video0,lie=800x600", None, LIVE, exact=False),
    FaultCase("JPEGs of another size than agreed", MJPG + ",lie=320x240", r"(?i)size", NONE),
]


class FrameFaults(FaultTest):
    def test_each_fault(self):
        self.run_cases(CASES)


if __name__ == "__main__":
    unittest.main()
