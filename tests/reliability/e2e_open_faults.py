"""Cameras that cannot be opened: none at all, only a metadata node, permission
denied, busy. The program says why, runs on with a black view whose crosshair
follows the pointer, and Escape ends it with status 0."""
import unittest

from faults import NONE, FaultCase, FaultTest

CASES = [
    FaultCase("no device", "", r"(?i)no camera", NONE),
    FaultCase("metadata node only", "/dev/video0,meta", r"(?i)does not capture|metadata", NONE),
    FaultCase("permission denied", "/dev/video0,eacces", r"(?i)permission denied", NONE),
    FaultCase("busy", "/dev/video0,ebusy", r"(?i)busy", NONE),
]


class OpenFaults(FaultTest):
    def test_each_fault(self):
        self.run_cases(CASES)


if __name__ == "__main__":
    unittest.main()
