// Placeholder: replaced by the camera services start-up.
#include "tkCameraServices.h"
bool (*tkCameraServicesHook)() = nullptr;
bool tkStartCameraServices() { return tkCameraServicesHook ? tkCameraServicesHook() : true; }
