// The camera path against the kernel's virtual camera (`modprobe vivid`), where the machine
// has it: every pixel format the driver offers that we read, captured raw and converted by the
// camera path's converter, and a stream through the V4L2 back-end, must show vivid's default
// test pattern (75% colour bars). Skipped, with the reason, where no vivid device exists.
#include "platform/devices/CameraBackend.h"
#include "platform/devices/CameraFrameConverter.h"
#include "platform/image/FramePool.h"

#include "support/EventWait.h"

#include <linux/videodev2.h>

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Repeats the request while a signal interrupts it, so callers see just a real result; on failure
// errno still holds the driver's reason, which the tests print.
int vividIoctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// The first capture node of the vivid driver, empty when there is none.
std::string vividNode() {
    // Device nodes are neither regular files nor directories, so the listing needs QDir::System to
    // include them. Names sort as text, which puts video10 before video2, and "first" means first
    // in that order.
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System)) {
        const std::string path = "/dev/" + name.toStdString();
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        // One driver registers several nodes, and device_caps describes the node opened where
        // capabilities covers the whole device. Checking it keeps out vivid's output and other
        // non-capture nodes; streaming support is needed for the mapped buffers used below.
        const bool vivid = vividIoctl(fd, VIDIOC_QUERYCAP, &cap) == 0 &&
                           std::strcmp(reinterpret_cast<const char*>(cap.driver), "vivid") == 0 &&
                           (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE) && (cap.device_caps & V4L2_CAP_STREAMING);
        ::close(fd);
        if (vivid) return path;
    }
    return {};
}

// vivid's 75% colour bars, left to right (white, yellow, cyan, green, magenta, red, blue, black),
// sampled at the middle of each bar halfway down, away from the text it prints at the top.
::testing::AssertionResult showsColourBars(const Frame& f) {
    // 75% of 255 is 191, so each channel is either 191 or 0, listed as red, green, blue.
    static constexpr int bars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                       {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    for (int b = 0; b < 8; ++b) {
        // Bar b is an eighth of the width, so its middle lies at (2b + 1) sixteenths: in a picture
        // 640 wide, bar 0 is read at 40 and bar 7 at 600. The frame's bytes run blue, green, red,
        // hence p[2] against want[0].
        const std::uint8_t* p = f.pixel(f.width() * (2 * b + 1) / 16, f.height() / 2);
        const int* want = bars[b];
        // Two different bars differ by 191 in at least one channel, so a tolerance of 24 absorbs
        // conversion rounding without letting one bar pass for another.
        if (std::abs(p[2] - want[0]) > 24 || std::abs(p[1] - want[1]) > 24 || std::abs(p[0] - want[2]) > 24)
            return ::testing::AssertionFailure()
                   << "bar " << b << " shows " << int(p[2]) << "/" << int(p[1]) << "/" << int(p[0]);
    }
    return ::testing::AssertionSuccess();
}

class VividCamera : public ::testing::Test {
protected:
    void SetUp() override {
        node = vividNode();
        // A skip in SetUp keeps the test body from running, so the bodies can rely on node being
        // set.
        if (node.empty()) GTEST_SKIP() << "no vivid device: load the kernel's virtual camera with `modprobe vivid`";
    }
    std::string node;
};

TEST_F(VividCamera, EveryFormatItOffersConvertsToItsColourBars) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::vector<std::uint32_t> fourccs;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        desc.index = i;
        // The driver refuses the first index past its last format, which is what ends the loop.
        if (vividIoctl(fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
        if (CameraFrameConverter::formatOf(desc.pixelformat)) fourccs.push_back(desc.pixelformat);
    }
    EXPECT_GE(fourccs.size(), 4u) << "vivid offers few formats we read";
    auto pool = FramePool::create("vivid");
    CameraFrameConverter converter;
    for (std::uint32_t fourcc : fourccs) {
        // The code's four bytes are its characters in memory order on a little-endian machine, so
        // a failure names the format it happened in.
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&fourcc), 4));
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = 640;
        fmt.fmt.pix.height = 480;
        fmt.fmt.pix.pixelformat = fourcc;
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        // S_FMT may succeed with a different format from the one asked for, so the answer is
        // compared as well; such a format is passed over rather than failed. The size may be
        // adjusted too, which is why the conversion takes width, height and stride from fmt.
        if (vividIoctl(fd, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != fourcc) continue;
        v4l2_requestbuffers req{};
        req.count = 2;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver writes back how many buffers it granted, and the loop below goes by that
        // count, not by the 2 requested.
        ASSERT_EQ(vividIoctl(fd, VIDIOC_REQBUFS, &req), 0) << std::strerror(errno);
        std::vector<std::pair<void*, std::size_t>> maps;
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            ASSERT_EQ(vividIoctl(fd, VIDIOC_QUERYBUF, &b), 0);
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
            ASSERT_NE(p, MAP_FAILED);
            maps.emplace_back(p, b.length);
            // The buffers are queued before streaming starts, so the driver has somewhere to put
            // its first picture.
            ASSERT_EQ(vividIoctl(fd, VIDIOC_QBUF, &b), 0);
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ASSERT_EQ(vividIoctl(fd, VIDIOC_STREAMON, &type), 0);
        // The third picture: the first ones may still be settling.
        for (int shot = 0; shot < 3; ++shot) {
            pollfd pfd{fd, POLLIN, 0};
            // The descriptor is a blocking one, so DQBUF alone could hang the run; the poll turns
            // five seconds without a picture into a failure.
            ASSERT_GT(::poll(&pfd, 1, 5000), 0) << "no picture";
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            ASSERT_EQ(vividIoctl(fd, VIDIOC_DQBUF, &b), 0);
            if (shot == 2) {
                const auto format = *CameraFrameConverter::formatOf(fourcc);
                // Passes bytesused, not the mapped length, because a compressed picture fills just
                // part of its buffer. MJPEG has no fixed row length, so its stride is given as 0.
                auto frame = converter.convert(format, static_cast<const std::uint8_t*>(maps[b.index].first), b.bytesused,
                                               int(fmt.fmt.pix.width), int(fmt.fmt.pix.height), *pool,
                                               format == CameraFrameConverter::Format::mjpeg ? 0
                                                                                             : int(fmt.fmt.pix.bytesperline));
                ASSERT_TRUE(frame.ok());
                EXPECT_TRUE(showsColourBars(*frame));
            }
            // Handed back after the conversion has read it, since the driver may overwrite a
            // queued buffer at once; without this the stream would run out of buffers.
            vividIoctl(fd, VIDIOC_QBUF, &b);
        }
        // Order matters here: stop streaming, unmap, then free the buffers with a count of 0.
        // While buffers are still allocated the driver answers a new S_FMT with "busy", and the
        // next format could not be set.
        vividIoctl(fd, VIDIOC_STREAMOFF, &type);
        for (auto& [p, length] : maps) munmap(p, length);
        req.count = 0;
        vividIoctl(fd, VIDIOC_REQBUFS, &req);
    }
    ::close(fd);
}

TEST_F(VividCamera, StreamsThroughTheBackEnd) {
    auto backend = makeV4l2CameraBackend();
    std::string id;
    // Either the id or the name may carry the driver's name. The loop runs on after a match, so
    // with several vivid devices the last one listed is used.
    for (const CameraDeviceInfo& d : backend->devices())
        if (d.uniqueID.find("vivid") != std::string::npos || d.localizedName.find("vivid") != std::string::npos)
            id = d.uniqueID;
    if (id.empty()) id = backend->devices().front().uniqueID;
    auto camera = backend->open(id);
    ASSERT_TRUE(camera.ok());
    const auto sizes = (*camera)->supportedSizes();
    ASSERT_FALSE(sizes.empty());
    // The callback writes last under the lock, while the frame count is atomic so that the wait
    // below can poll it without locking.
    std::mutex lock;
    Frame last;
    std::atomic<int> frames{0};
    ASSERT_TRUE((*camera)
                    ->startStreaming(
                        sizes.back(),
                        [&](const Frame& f, MediaTime) {
                            std::lock_guard g(lock);
                            last = f;
                            ++frames;
                        },
                        "vivid test")
                    .ok());
    EXPECT_TRUE(test::waitUntil([&] { return frames >= 3; }, 10000));
    (*camera)->stopStreaming();
    std::lock_guard g(lock);
    ASSERT_FALSE(last.isNull());
    EXPECT_TRUE(showsColourBars(last));
}

}  // namespace
}  // namespace tessary
