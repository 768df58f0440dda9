#include "platform/devices/CameraBackend.h"

#include <algorithm>
#include <mutex>

namespace tessary {

namespace {

std::mutex registryLock;
std::vector<std::shared_ptr<CameraBackend>>& registry() {
    static std::vector<std::shared_ptr<CameraBackend>> backends{makeV4l2CameraBackend()};
    return backends;
}

} // namespace

std::vector<std::shared_ptr<CameraBackend>> CameraBackend::all() {
    std::lock_guard guard(registryLock);
    return registry();
}

void CameraBackend::add(std::shared_ptr<CameraBackend> backend) {
    std::lock_guard guard(registryLock);
    registry().push_back(std::move(backend));
}

void CameraBackend::remove(const std::shared_ptr<CameraBackend>& backend) {
    std::lock_guard guard(registryLock);
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), backend), r.end());
}

} // namespace tessary
