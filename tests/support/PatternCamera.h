/*
 * Simulates cameras with one thread per stream. The backend looks up a spec by id and opens a
 * camera with a copy of it and references to the backend's start counter and label, so it must
 * outlive its cameras. A started camera passes filled frames to the handler on its own thread
 * until it is stopped, restarted or destroyed.
 */
#pragma once

// A camera back-end that exists only in the test build: cameras with chosen sizes that stream
// a solid pattern colour, so the camera source's device rules can be tested without hardware.

#include "platform/core/ThreadName.h"
#include "platform/devices/CameraBackend.h"
#include "platform/devices/HostClock.h"
#include "platform/image/FramePool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessary::test {

struct PatternCameraSpec {
    CameraDeviceInfo info;
    std::vector<PixelDimensions> sizes;  // largest first
    std::uint8_t shade = 128;            // every channel of every pixel
    bool refusesAccess = false;
};

class PatternCameraBackend;

class PatternCamera final : public CameraDevice {
public:
    PatternCamera(PatternCameraSpec spec, std::atomic<int>& starts, std::string& label, std::mutex& labelLock)
        : m_spec(std::move(spec)), m_starts(starts), m_label(label), m_labelLock(labelLock) {}
    ~PatternCamera() override { stopStreaming(); }
    const CameraDeviceInfo& info() const override { return m_spec.info; }
    std::vector<PixelDimensions> supportedSizes() const override { return m_spec.sizes; }

    // `size` is used as given, without a check against the spec's sizes. The handler must not
    // start or stop this camera, since its thread would then join itself.
    Status<DeviceError> startStreaming(PixelDimensions size, FrameHandler handler, std::string label) override {
        stopStreaming();
        ++m_starts;
        {
            std::lock_guard g(m_labelLock);
            m_label = label;
        }
        // The old thread has been joined, so no lock is needed. Left true, the flag would end the
        // new thread at its first wait.
        m_stop = false;
        m_thread = std::thread([this, size, handler = std::move(handler), label = std::move(label)] {
            setCurrentThreadName(label);
            auto pool = FramePool::create("pattern", 3);
            // The first picture comes a little later, as from a real camera warming up.
            auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
            for (;;) {
                {
                    std::unique_lock g(m_lock);
                    // True means stop; a timeout gives false and a picture is due. The lock is
                    // released before the handler runs, so a stop can be requested meanwhile.
                    if (m_wake.wait_until(g, next, [this] { return m_stop; })) return;
                }
                Frame f = pool->acquire(size.width, size.height);
                std::memset(f.data(), m_spec.shade, std::size_t(f.stride()) * std::size_t(f.height()));
                handler(f, hostMediaTime());
                // Counted from the last due time, not from now, so after a slow handler the late
                // pictures follow without a pause.
                next += std::chrono::milliseconds(20);
            }
        });
        return {};
    }
    void stopStreaming() override {
        {
            // Setting the flag under the lock keeps the wake-up from falling between the thread's
            // check and its sleep. After the join no further handler call comes.
            std::lock_guard g(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    PatternCameraSpec m_spec;
    std::atomic<int>& m_starts;
    std::string& m_label;
    std::mutex& m_labelLock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

class PatternCameraBackend final : public CameraBackend {
public:
    explicit PatternCameraBackend(std::vector<PatternCameraSpec> specs) : m_specs(std::move(specs)) {}
    std::vector<CameraDeviceInfo> devices() override {
        std::vector<CameraDeviceInfo> out;
        for (const auto& s : m_specs) out.push_back(s.info);
        return out;
    }
    // The first spec with a matching id decides, and a refusing one yields an error instead of a
    // camera.
    Result<std::unique_ptr<CameraDevice>, DeviceError> open(const std::string& id) override {
        for (const auto& s : m_specs) {
            if (s.info.uniqueID != id) continue;
            if (s.refusesAccess) return DeviceError{DeviceErrorCode::accessDenied, "test camera refuses"};
            return std::unique_ptr<CameraDevice>(new PatternCamera(s, starts, label, labelLock));
        }
        return DeviceError{DeviceErrorCode::deviceDisconnected, "no test camera " + id};
    }
    bool refusesAccess() override { return refusesEveryone; }
    // Counts stream starts across all cameras, restarts included, but not opens.
    std::atomic<int> starts{0};
    bool refusesEveryone = false;  // set before use
    // Hold this while reading `label`, which a starting camera writes.
    std::mutex labelLock;
    std::string label;  // the queue label of the latest stream

private:
    std::vector<PatternCameraSpec> m_specs;
};

}  // namespace tessary::test
