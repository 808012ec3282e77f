// tkCameraServices on Linux: V4L2 is part of the kernel and needs no start-up,
// so the services are always there. The hook lets tests take the failure path.
#include "tkCameraServices.h"

bool (*tkCameraServicesHook)() = nullptr;

bool tkStartCameraServices() { return tkCameraServicesHook ? tkCameraServicesHook() : true; }
