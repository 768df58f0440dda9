/*
 * Finds V4L2 cameras and streams pictures from one of them to a handler. The backend lists the
 * capture nodes and opens one by its id; the camera then reads which formats, sizes and rates the
 * driver offers. startStreaming() settles the format, maps and queues the driver's buffers and
 * starts a thread, which waits for filled buffers, converts the newest and calls the handler. That
 * thread uses the buffers, format and handler without a lock, which works only because they are
 * set before it starts and released after it is joined.
 */
#include "platform/devices/CameraBackend.h"

#include "platform/core/ThreadName.h"
#include "platform/devices/CameraFormatChoice.h"
#include "platform/devices/CameraFrameConverter.h"
#include "platform/devices/HostClock.h"
#include "platform/image/FramePool.h"
#include "platform/log/Log.h"

#include <linux/videodev2.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

namespace tessary {

namespace {

// Repeats a call that a signal interrupted, so callers see only real failures, with errno still
// set by the last attempt.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Takes the error number as an argument because errno may be overwritten by calls made between the
// failure and this point.
DeviceError errnoError(int err, const std::string& what) {
    const DeviceErrorCode code = err == EACCES || err == EPERM                    ? DeviceErrorCode::accessDenied
                                 : err == ENOENT || err == ENODEV || err == ENXIO ? DeviceErrorCode::deviceDisconnected
                                 : err == EBUSY                                   ? DeviceErrorCode::deviceBusy
                                                                                  : DeviceErrorCode::captureFailed;
    return {code, what + ": " + std::strerror(err)};
}

struct Node {
    std::string path;  // /dev/videoN
    CameraDeviceInfo info;
};

// Video capture nodes in /dev/videoN order, named by their stable /dev/v4l/by-id link when
// there is one (USB cameras), else by the bus they sit on.
std::vector<Node> captureNodes() {
    // Several links may lead to one node; emplace keeps the first one listed.
    std::map<QString, QString> byId;  // canonical node -> link name
    const QDir idDir(QStringLiteral("/dev/v4l/by-id"));
    for (const QFileInfo& link : idDir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        byId.emplace(link.canonicalFilePath(), link.fileName());

    // Device nodes are neither regular files nor directories, so QDir lists them only with the
    // System filter.
    QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    // Sorts by the number after "video", so that video10 comes after video2 and not before it.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
    std::vector<Node> out;
    for (const QString& name : names) {
        const std::string path = "/dev/" + name.toStdString();
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A camera we may not open is still listed; opening it reports the refusal.
            if (errno == EACCES) out.push_back({path, {"v4l2:" + path, name.toStdString()}});
            continue;
        }
        v4l2_capability cap{};
        const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
        ::close(fd);
        if (!ok) continue;
        // One device can have several nodes. capabilities covers the whole device, while
        // device_caps, where the driver fills it in, covers just this node; without it a camera's
        // metadata node could pass as a capture node.
        const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
        Node n;
        n.path = path;
        n.info.localizedName = reinterpret_cast<const char*>(cap.card);
        const auto link = byId.find(QFileInfo(QString::fromStdString(path)).canonicalFilePath());
        // Without a link the id is built from the bus position and the card name, so it changes
        // when the camera moves to another port.
        n.info.uniqueID = link != byId.end() ? "v4l2:" + link->second.toStdString()
                                             : "v4l2:" + std::string(reinterpret_cast<const char*>(cap.bus_info)) + ":" +
                                                   n.info.localizedName;
        out.push_back(std::move(n));
    }
    return out;
}

class V4l2Camera final : public CameraDevice {
public:
    // Takes over the descriptor, which the destructor closes after the capture thread has stopped
    // polling it.
    V4l2Camera(int fd, CameraDeviceInfo info) : m_fd(fd), m_info(std::move(info)) { readOffers(); }
    ~V4l2Camera() override {
        stopStreaming();
        ::close(m_fd);
    }

    const CameraDeviceInfo& info() const override { return m_info; }

    std::vector<PixelDimensions> supportedSizes() const override {
        std::vector<PixelDimensions> sizes;
        for (const CameraFormatOffer& o : m_offers)
            if (std::find(sizes.begin(), sizes.end(), o.size) == sizes.end()) sizes.push_back(o.size);
        // Largest area first. A size offered in several pixel formats was entered once above.
        std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) { return a.width * a.height > b.width * b.height; });
        return sizes;
    }

    Status<DeviceError> startStreaming(PixelDimensions size, FrameHandler handler, std::string queueLabel) override {
        // Drivers refuse a new format while buffers are allocated, so a running stream is taken
        // down completely first. This also makes a second start without a stop valid.
        stopStreaming();
        const auto offer = chooseCameraFormat(m_offers, size);
        if (!offer) return DeviceError{DeviceErrorCode::formatUnsupported, "size not offered"};
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = std::uint32_t(size.width);
        fmt.fmt.pix.height = std::uint32_t(size.height);
        fmt.fmt.pix.pixelformat = offer->fourcc;
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0) return errnoError(errno, "VIDIOC_S_FMT");
        // The driver may settle on another format than the one asked for.
        const auto format = CameraFrameConverter::formatOf(fmt.fmt.pix.pixelformat);
        if (!format) return DeviceError{DeviceErrorCode::formatUnsupported, "the camera changed the pixel format"};
        m_format = *format;
        // The driver may round the size to one it supports, so the conversion and the rate lookup
        // use what it returned, not what was asked.
        m_size = {int(fmt.fmt.pix.width), int(fmt.fmt.pix.height)};
        // Compressed pictures have no fixed line length, so MJPEG gets a stride of 0.
        m_stride = *format == CameraFrameConverter::Format::mjpeg ? 0 : int(fmt.fmt.pix.bytesperline);
        // Done before streaming starts, since drivers may refuse a rate change while they stream.
        setFastestRate(fmt.fmt.pix.pixelformat);

        v4l2_requestbuffers req{};
        // A wish, not a guarantee: the driver writes back the number it granted, and the loop
        // below goes by that.
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_REQBUFS, &req) < 0) return fail(errno, "VIDIOC_REQBUFS");
        // Fewer than two buffers cannot stream without dropping every other frame.
        if (req.count < 2) return fail(ENOMEM, "VIDIOC_REQBUFS");
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(m_fd, VIDIOC_QUERYBUF, &b) < 0) return fail(errno, "VIDIOC_QUERYBUF");
            // The offset is a token from the driver that tells mmap which buffer is meant.
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
            if (p == MAP_FAILED) return fail(errno, "mmap");
            // Recorded before the next call that can fail, so that release() unmaps this buffer
            // too. Buffers are added in index order, which lets run() use the driver's index
            // directly in m_buffers.
            m_buffers.push_back({p, b.length});
            // The driver can fill only queued buffers, so all of them are handed over before
            // streaming is switched on.
            if (xioctl(m_fd, VIDIOC_QBUF, &b) < 0) return fail(errno, "VIDIOC_QBUF");
        }
        // The capture thread waits on this as well as the device, so stopping can always wake it.
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) return fail(errno, "eventfd");
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_STREAMON, &type) < 0) {
            // Saved first, because close() may overwrite errno.
            const int err = errno;
            ::close(m_wake);
            m_wake = -1;
            return fail(err, "VIDIOC_STREAMON");
        }
        // Must be in place before the thread starts, as run() reads it without a lock.
        m_handler = std::move(handler);
        m_thread = std::thread([this, label = std::move(queueLabel)] { run(label); });
        return {};
    }

    // May be called at any stage, also when nothing was started or when the thread has already
    // ended by itself after an unplug. It must not be called from the frame handler: that runs on
    // the very thread joined here.
    void stopStreaming() override {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            // run() never reads the eventfd, so it stays readable and the signal is not lost if
            // the thread is busy converting a picture when it arrives.
            [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        // Only after the join, since the thread polls this descriptor until it returns.
        if (m_wake >= 0) ::close(m_wake);
        m_wake = -1;
        release();
        m_handler = nullptr;
    }

private:
    // Undoes a start that broke off halfway. The message is built from err, so the ioctls in
    // release() cannot change which error is reported.
    Status<DeviceError> fail(int err, const char* what) {
        DeviceError e = errnoError(err, what);
        release();
        return e;
    }

    // The order matters: streaming stops first so the driver no longer fills the buffers, then
    // they are unmapped, and last a request with a count of 0 makes the driver free them. With no
    // buffers mapped it only sends that last request.
    void release() {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!m_buffers.empty()) xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        for (auto& b : m_buffers) munmap(b.address, b.length);
        m_buffers.clear();
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        xioctl(m_fd, VIDIOC_REQBUFS, &req);
    }

    void readOffers() {
        // V4L2 lists are read by counting the index up until the driver reports an error, which
        // marks the end. The loops over sizes and intervals work the same way.
        for (std::uint32_t i = 0;; ++i) {
            v4l2_fmtdesc desc{};
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            desc.index = i;
            if (xioctl(m_fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
            // Formats the converter cannot read are left out, so startStreaming() is never offered
            // one to choose.
            if (!CameraFrameConverter::formatOf(desc.pixelformat)) continue;
            const auto offer = [&](PixelDimensions d) {
                const v4l2_fract f = fastestInterval(desc.pixelformat, d);
                // An interval is turned into a rate by swapping its parts: 1/30 s becomes 30.0. A
                // rate of 0.0 means the driver did not tell.
                m_offers.push_back({desc.pixelformat, d, f.numerator ? double(f.denominator) / f.numerator : 0.0});
            };
            for (std::uint32_t j = 0;; ++j) {
                v4l2_frmsizeenum fs{};
                fs.index = j;
                fs.pixel_format = desc.pixelformat;
                if (xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &fs) < 0) break;
                if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    offer({int(fs.discrete.width), int(fs.discrete.height)});
                } else {
                    // Continuous or stepwise ranges: offer the common sizes inside the range.
                    for (PixelDimensions d : {PixelDimensions{3840, 2160}, {1920, 1080}, {1280, 720}, {640, 480}})
                        if (d.width >= int(fs.stepwise.min_width) && d.width <= int(fs.stepwise.max_width) &&
                            d.height >= int(fs.stepwise.min_height) && d.height <= int(fs.stepwise.max_height))
                            offer(d);
                    // A range is the driver's whole answer for this format, so there is no further
                    // index to ask for.
                    break;
                }
            }
        }
    }

    // The shortest frame interval the format offers at the size, but no faster than 60 a
    // second; 0/0 when the driver does not say.
    v4l2_fract fastestInterval(std::uint32_t fourcc, PixelDimensions size) const {
        constexpr v4l2_fract cap{1, 60};
        // Divides by the denominator, so callers check that it is not zero first.
        const auto seconds = [](v4l2_fract f) { return double(f.numerator) / f.denominator; };
        v4l2_fract best{0, 0};
        for (std::uint32_t i = 0;; ++i) {
            v4l2_frmivalenum iv{};
            iv.index = i;
            iv.pixel_format = fourcc;
            iv.width = std::uint32_t(size.width);
            iv.height = std::uint32_t(size.height);
            if (xioctl(m_fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) < 0) break;
            if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
                // A range: its shortest interval, or 1/60 when the range reaches below it.
                const v4l2_fract shortest = iv.stepwise.min;
                // The small tolerance absorbs rounding in the divisions. A range from 1/120 to 1/5
                // gives 1/60, one from 1/30 to 1/5 gives 1/30, and one from 1/240 to 1/120 lies
                // wholly below the cap and leaves 0/0.
                if (shortest.denominator && iv.stepwise.max.denominator && seconds(iv.stepwise.max) >= seconds(cap) - 1e-9)
                    best = seconds(shortest) < seconds(cap) - 1e-9 ? cap : shortest;
                break;
            }
            const v4l2_fract f = iv.discrete;
            // From 1/120, 1/60 and 1/30 the first is skipped as too fast, 1/60 is taken, and 1/30
            // does not replace it because it is longer.
            if (!f.denominator || seconds(f) < seconds(cap) - 1e-9) continue;
            if (!best.denominator || seconds(f) < seconds(best)) best = f;
        }
        return best;
    }

    void setFastestRate(std::uint32_t fourcc) {
        const v4l2_fract best = fastestInterval(fourcc, m_size);
        // With no known interval the driver keeps the rate it has.
        if (!best.denominator) return;
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = best;
        // The result is ignored on purpose: a refused rate does not prevent streaming.
        xioctl(m_fd, VIDIOC_S_PARM, &parm);
    }

    void run(const std::string& label) {
        setCurrentThreadName(label);
        auto pool = FramePool::create("camera", 4);
        CameraFrameConverter converter;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, 500) < 0 && errno != EINTR) return;
            // Looked at before the camera, so a stop wins over pictures that are still waiting.
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLERR | POLLHUP)) return;  // unplugged
            if (!(fds[0].revents & POLLIN)) continue;
            // Take every filled buffer and keep only the newest: late pictures are dropped.
            v4l2_buffer newest{};
            bool have = false;
            for (;;) {
                v4l2_buffer b{};
                b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                b.memory = V4L2_MEMORY_MMAP;
                // The descriptor is non-blocking, so this fails at once when no filled buffer is
                // left, and that ends the loop.
                if (xioctl(m_fd, VIDIOC_DQBUF, &b) < 0) break;
                // The older picture's buffer goes back before its record is overwritten. With
                // buffers 0, 1 and 2 filled, 0 and 1 are requeued unread and 2 is converted.
                if (have) xioctl(m_fd, VIDIOC_QBUF, &newest);
                newest = b;
                have = true;
            }
            if (!have) {
                // errno still comes from the failed dequeue. ENODEV means the camera is gone;
                // after other errors the thread polls again.
                if (errno == ENODEV) return;
                continue;
            }
            // The host clock is the fallback. A monotonic driver timestamp is preferred, being
            // taken nearer to the capture; 12 s and 345678 µs become 12345678000 ns.
            MediaTime time = hostMediaTime();
            if ((newest.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
                time = {std::int64_t(newest.timestamp.tv_sec) * 1000000000 + std::int64_t(newest.timestamp.tv_usec) * 1000,
                        1000000000};
            // A picture the driver marked as damaged is not converted, but its buffer is still
            // requeued below.
            if (!(newest.flags & V4L2_BUF_FLAG_ERROR) && newest.index < m_buffers.size()) {
                auto frame = converter.convert(m_format, static_cast<const std::uint8_t*>(m_buffers[newest.index].address),
                                               newest.bytesused, m_size.width, m_size.height, *pool, m_stride);
                if (frame && m_handler) m_handler(*frame, time);
            }
            // Only after conversion and handler are done, because from here on the driver may
            // overwrite the memory. A buffer not given back would be lost to the stream.
            xioctl(m_fd, VIDIOC_QBUF, &newest);
        }
    }

    struct Mapped {
        void* address = nullptr;
        std::size_t length = 0;
    };

    const int m_fd;
    const CameraDeviceInfo m_info;
    std::vector<CameraFormatOffer> m_offers;
    // Set up by startStreaming before the thread starts, released after it stops.
    std::vector<Mapped> m_buffers;
    PixelDimensions m_size;
    int m_stride = 0;  // the driver's bytes per line of raw pictures
    CameraFrameConverter::Format m_format = CameraFrameConverter::Format::yuyv;
    FrameHandler m_handler;
    // -1 while no stream is set up.
    int m_wake = -1;
    std::thread m_thread;
};

class V4l2CameraBackend final : public CameraBackend {
public:
    std::vector<CameraDeviceInfo> devices() override {
        std::vector<CameraDeviceInfo> out;
        for (Node& n : captureNodes()) out.push_back(std::move(n.info));
        return out;
    }

    // True only if there are video nodes and every one of them was refused for lack of permission.
    // A single node that opens, or fails for another reason, makes it false.
    bool refusesAccess() override {
        const QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
        if (names.isEmpty()) return false;
        for (const QString& name : names) {
            const int fd = ::open(("/dev/" + name.toStdString()).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return false;
            }
            if (errno != EACCES && errno != EPERM) return false;
        }
        return true;
    }

    // Lists the nodes afresh, so an id from an earlier listing still finds its camera when the
    // node number has changed, for example from video0 to video2.
    Result<std::unique_ptr<CameraDevice>, DeviceError> open(const std::string& uniqueID) override {
        for (Node& n : captureNodes()) {
            if (n.info.uniqueID != uniqueID) continue;
            // O_NONBLOCK is required by the capture loop, which dequeues until nothing is left and
            // would otherwise hang there.
            const int fd = ::open(n.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return errnoError(errno, "open " + n.path);
            return std::unique_ptr<CameraDevice>(new V4l2Camera(fd, std::move(n.info)));
        }
        return DeviceError{DeviceErrorCode::deviceDisconnected, "no camera " + uniqueID};
    }
};

}  // namespace

std::shared_ptr<CameraBackend> makeV4l2CameraBackend() { return std::make_shared<V4l2CameraBackend>(); }

}  // namespace tessary
