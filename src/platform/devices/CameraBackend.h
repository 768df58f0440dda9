#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessary {

struct CameraDeviceInfo {
    std::string uniqueID;  // stable across reconnection of the same camera
    std::string localizedName;
    friend bool operator==(const CameraDeviceInfo&, const CameraDeviceInfo&) = default;
};

struct PixelDimensions {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelDimensions&, const PixelDimensions&) = default;
};

// An opened camera. Streams pictures (premultiplied BGRA, opaque) with their capture-clock
// time to a handler on a thread of its own, named after the queue label it is given.
class CameraDevice {
public:
    using FrameHandler = std::function<void(const Frame& frame, MediaTime time)>;

    virtual ~CameraDevice() = default;
    virtual const CameraDeviceInfo& info() const = 0;
    // The picture sizes the camera offers in a format this application reads, largest first.
    virtual std::vector<PixelDimensions> supportedSizes() const = 0;
    // Starts streaming at one of the supported sizes. Late pictures are dropped: the handler
    // always gets the newest one. Fails with accessDenied, deviceBusy, deviceDisconnected ...
    virtual Status<DeviceError> startStreaming(PixelDimensions size, FrameHandler handler, std::string queueLabel) = 0;
    // When it returns the handler is not running and never runs again.
    virtual void stopStreaming() = 0;
};

// One way of reaching cameras (V4L2 here). Whoever lists or opens cameras is given the
// back-ends to use, in order (CameraBackends); the device list is theirs in that order.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::vector<CameraDeviceInfo> devices() = 0;
    // Opens a camera: accessDenied when it refuses (EACCES), deviceDisconnected when it is gone.
    virtual Result<std::unique_ptr<CameraDevice>, DeviceError> open(const std::string& uniqueID) = 0;
    // True when cameras are there but this user may open none of them (EACCES on every one).
    virtual bool refusesAccess() { return false; }
};

using CameraBackends = std::vector<std::shared_ptr<CameraBackend>>;

std::shared_ptr<CameraBackend> makeV4l2CameraBackend();
// What the application reaches cameras through: V4L2 alone. A new list on every call.
CameraBackends standardCameraBackends();

}  // namespace tessary
