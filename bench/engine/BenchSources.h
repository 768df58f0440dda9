#pragma once

// Sources for the live-loop benchmarks that behave like real devices: a camera and a screen
// stream that deliver fresh pooled pictures at their own rate on threads of their own, with
// detail at every scale and a block of noise that moves every picture, so the look, the
// compositor and the encoders see work like a real desktop and a real face would give them.
// The screen stream runs at the full size the screen source asks for, so a recording records
// its screen movie.

#include "platform/core/ThreadName.h"
#include "platform/devices/CameraBackend.h"
#include "platform/devices/HostClock.h"
#include "platform/devices/ScreenStream.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace tessary::bench {

// Noise with bands of gradients: detail at every scale.
inline Frame busyPicture(int w, int h, int seed) {
    Frame f = Frame::allocate(w, h);
    cv::Mat m = frameMat(f);
    cv::RNG random(std::uint64_t(seed) + 1);
    random.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat band(1, w, CV_8UC4);
    for (int x = 0; x < w; ++x) band.at<cv::Vec4b>(0, x) = cv::Vec4b::all(std::uint8_t(x * 255 / w));
    for (int y = 0; y < h; y += 36) band.copyTo(m.row(y));
    m.reshape(1, h * w).col(3).setTo(255);
    return f;
}

// Delivers pictures made from `base` every `interval` on a named thread until stopped: each
// a copy of the base with a 256 × 256 block of it moved along, into a frame of a small pool.
class PictureStream {
public:
    using Deliver = std::function<void(const Frame&)>;

    ~PictureStream() { stop(); }

    void start(Frame base, std::chrono::microseconds interval, std::string label, Deliver deliver) {
        stop();
        m_stop = false;
        m_thread = std::thread([this, base = std::move(base), interval, label = std::move(label), deliver = std::move(deliver)] {
            setCurrentThreadName(label);
            auto pool = FramePool::create(label.c_str(), 4);
            auto next = std::chrono::steady_clock::now();
            for (int n = 0;; ++n) {
                {
                    std::unique_lock g(m_lock);
                    if (m_wake.wait_until(g, next, [this] { return m_stop; })) return;
                }
                Frame f = pool->acquire(base.width(), base.height());
                frameMat(base).copyTo(frameMat(f));
                const int block = std::min({256, base.width(), base.height()});
                const int x = (n * 16) % std::max(1, base.width() - block);
                const int y = (n * 8) % std::max(1, base.height() - block);
                frameMat(base)(cv::Rect(0, 0, block, block)).copyTo(frameMat(f)(cv::Rect(x, y, block, block)));
                deliver(f);
                next += interval;
            }
        });
    }

    void stop() {
        {
            std::lock_guard g(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = true;
    std::thread m_thread;
};

// One camera of one size streaming at `fps`.
class BusyCamera final : public CameraDevice {
public:
    BusyCamera(CameraDeviceInfo info, PixelDimensions size, int fps) : m_info(std::move(info)), m_size(size), m_fps(fps) {}
    const CameraDeviceInfo& info() const override { return m_info; }
    std::vector<PixelDimensions> supportedSizes() const override { return {m_size}; }
    Status<DeviceError> startStreaming(PixelDimensions size, FrameHandler handler, std::string label) override {
        m_stream.start(busyPicture(size.width, size.height, 40), std::chrono::microseconds(1'000'000 / m_fps),
                       std::move(label), [handler = std::move(handler)](const Frame& f) { handler(f, hostMediaTime()); });
        return {};
    }
    void stopStreaming() override { m_stream.stop(); }

private:
    CameraDeviceInfo m_info;
    PixelDimensions m_size;
    int m_fps;
    PictureStream m_stream;
};

class BusyCameraBackend final : public CameraBackend {
public:
    BusyCameraBackend(PixelDimensions size, int fps) : m_size(size), m_fps(fps) {}
    static constexpr const char* id = "bench:camera";
    std::vector<CameraDeviceInfo> devices() override { return {{id, "Bench Camera"}}; }
    Result<std::unique_ptr<CameraDevice>, DeviceError> open(const std::string& uniqueID) override {
        if (uniqueID != id) return DeviceError{DeviceErrorCode::deviceDisconnected, "no camera " + uniqueID};
        return std::unique_ptr<CameraDevice>(new BusyCamera({id, "Bench Camera"}, m_size, m_fps));
    }

private:
    PixelDimensions m_size;
    int m_fps;
};

// A screen of `width` × `height` pixels whose stream delivers at the configured size and rate.
class BusyScreenService final : public ScreenCaptureService {
public:
    BusyScreenService(int width, int height) : m_width(width), m_height(height) {}

    ShareableDisplay display() const {
        ShareableDisplay d;
        d.displayID = 1;
        d.name = "BENCH-1";
        d.frame = Rect(0, 0, m_width, m_height);
        d.isPrimary = true;
        return d;
    }

    Status<DeviceError> available() override { return {}; }
    Result<ShareableContent, DeviceError> shareableContent(bool, bool) override {
        ShareableContent c;
        c.displays.push_back(display());
        c.mainDisplayID = 1;
        return c;
    }
    Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter&,
                                                                  const ScreenStreamConfiguration& configuration,
                                                                  ScreenStream::StopHandler) override {
        return std::unique_ptr<ScreenStream>(new Stream(configuration));
    }
    Result<Frame, DeviceError> captureImage(const ContentFilter&, const ScreenStreamConfiguration& c) override {
        return busyPicture(c.width, c.height, 0);
    }

private:
    class Stream final : public ScreenStream {
    public:
        explicit Stream(ScreenStreamConfiguration c) : m_config(std::move(c)) {}
        ~Stream() override { stopCapture(); }
        Status<DeviceError> addScreenOutput(FrameHandler handler, std::string label) override {
            m_handler = std::move(handler);
            m_label = std::move(label);
            return {};
        }
        Status<DeviceError> addAudioOutput(AudioHandler, std::string) override { return {}; }
        Status<DeviceError> startCapture() override {
            const auto interval = std::chrono::microseconds(
                std::int64_t(1e6 * std::max(m_config.minimumFrameInterval.seconds(), 1.0 / 240)));
            m_stream.start(busyPicture(m_config.width, m_config.height, 0), interval, m_label, [this](const Frame& f) {
                ScreenSample sample;
                sample.frame = f;
                sample.info.displayTime = hostTimeSeconds();
                if (m_handler) m_handler(sample);
            });
            return {};
        }
        void stopCapture() override { m_stream.stop(); }
        Status<DeviceError> updateConfiguration(const ScreenStreamConfiguration& c) override {
            const bool restart = c.width != m_config.width || c.height != m_config.height ||
                                 !(c.minimumFrameInterval == m_config.minimumFrameInterval);
            m_config = c;
            if (restart) {
                stopCapture();
                return startCapture();
            }
            return {};
        }

    private:
        ScreenStreamConfiguration m_config;
        FrameHandler m_handler;
        std::string m_label;
        PictureStream m_stream;
    };

    int m_width, m_height;
};

}  // namespace tessary::bench
