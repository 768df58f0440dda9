/*
 * Puts the V4L2 back-end into a one-entry list for callers.
 */
#include "platform/devices/CameraBackend.h"

namespace tessary {

CameraBackends standardCameraBackends() { return {makeV4l2CameraBackend()}; }

}  // namespace tessary
