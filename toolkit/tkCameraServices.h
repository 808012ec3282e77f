// The platform's camera services, started once before the first camera is used.
// On Linux the kernel's V4L2 interface needs no start-up, so this always succeeds;
// tests replace it through the hook to reach the failure path.
#pragma once

// True when the services are running (started now or earlier).
bool tkStartCameraServices();

// Test seam: when set, tkStartCameraServices returns what the hook returns.
extern bool (*tkCameraServicesHook)();
