/*
 * Drives a CameraSource through starting, switching and stopping, and checks what it then reports
 * through its session, newest frame and microphone level. Configuring and stopping take effect on
 * the session queue, so the tests call settle before reading session state, and poll for frames
 * and levels, which arrive later from the capture side. Synthetic cameras stand in for hardware:
 * each has its own shade, so the first byte of a frame tells which camera it came from. Tests that
 * depend on a machine without cameras, or on a PulseAudio server, skip themselves elsewhere.
 */
#include "capture/CameraSource.h"

#include "platform/devices/HostClock.h"
#include "support/EventWait.h"
#include "support/PatternCamera.h"
#include "support/PulseModule.h"

#include <QDir>

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace tessary {
namespace {

using namespace std::chrono_literals;

using test::poll;

// Waits until every task handed to the session queue so far has run.
void settle(CameraSource& source) {
    source.sessionQueue().sync([] {});
}

// QDir::System is needed because device nodes are neither regular files nor directories and would
// otherwise be left out. Any node whose name starts with "video" counts, whether or not it can
// capture.
bool hasVideoNodes() { return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty(); }

TEST(CameraSourceWithoutCamera, ListsNoCameraAndRunsWithoutOne) {
    if (hasVideoNodes()) GTEST_SKIP() << "this computer has a camera";
    const CameraBackends v4l2 = standardCameraBackends();
    EXPECT_TRUE(CameraSource::cameras(v4l2).empty());
    // Creating an input for an id that matches no present camera gives an error to inspect. A
    // camera that is present but refuses gives accessDenied instead, as CameraSourceAccess checks.
    auto input = CaptureDeviceInput::create({"v4l2:usb-Missing_Camera-video-index0", "Missing", MediaType::video}, v4l2);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().code, DeviceErrorCode::deviceDisconnected);
    EXPECT_FALSE(CaptureDevice::defaultDevice(MediaType::video));
    // Nothing to refuse: no camera is not a denial.
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video), AuthorizationStatus::authorized);

    // An id that cannot be resolved must not stop the session: it runs, with an empty input list.
    CameraSource source;
    source.configure(std::string("v4l2:usb-Missing_Camera-video-index0"), std::nullopt);
    source.start();
    settle(source);
    EXPECT_TRUE(source.session().isRunning());
    EXPECT_TRUE(source.session().inputs().empty());
    // The absence of a frame cannot be polled for, so this leaves time for a stray one to show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(source.latest().isNull());
    EXPECT_EQ(source.microphoneLevel(), -160.0f);
    source.stop();
    settle(source);
    EXPECT_FALSE(source.session().isRunning());
}

class CameraSourcePatternTest : public ::testing::Test {
protected:
    // The number after the sizes is the shade waitForFrame looks for, and a final true marks a
    // camera that refuses access. The backend is declared before source because members are
    // initialised in declaration order and source is built from it.
    std::shared_ptr<test::PatternCameraBackend> backend = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{
            {{"test:a", "Pattern A"}, {{3840, 2160}, {1920, 1080}, {1280, 720}}, 60},
            {{"test:b", "Pattern B"}, {{1280, 720}, {640, 480}}, 200},
            {{"test:denied", "Pattern Denied"}, {{640, 480}}, 10, true},
        });
    // The real cameras first, as the application has them, then the pattern cameras.
    CameraSource source{{makeV4l2CameraBackend(), backend}};

    // Matching the shade, and not just any frame, keeps a picture left over from the previous
    // camera from ending the wait early.
    Frame waitForFrame(std::uint8_t shade) {
        Frame f;
        poll([&] {
            f = source.latest();
            return !f.isNull() && f.data()[0] == shade;
        });
        // If the poll gives up, this is whatever the last try read, which is null when no frame
        // has come.
        return f;
    }
};

TEST_F(CameraSourcePatternTest, ListsCamerasInDiscoveryOrderAndPrefersFullHd) {
    std::vector<DeviceOption> list = source.cameras();
    // The pattern cameras come last, the refusing one included: with one real camera the list has
    // 4 entries and Pattern A is at index 1. With fewer than three entries the unsigned
    // subtraction wraps, but the next assertion ends the test before the index is used.
    const std::size_t hardware = list.size() - 3;
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[hardware], (DeviceOption{"test:a", "Pattern A"}));
    EXPECT_EQ(list[hardware + 1], (DeviceOption{"test:b", "Pattern B"}));
    // Equal options must hash alike, or unordered containers could not find them.
    EXPECT_EQ(std::hash<DeviceOption>()(list[hardware]), std::hash<DeviceOption>()(DeviceOption{"test:a", "Pattern A"}));

    source.configure(std::string("test:a"), std::nullopt);
    source.start();
    source.start();  // started once
    Frame f = waitForFrame(60);
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(f.width(), 1920);  // 1920 × 1080 is offered, so it wins over the larger size
    EXPECT_EQ(f.height(), 1080);
    EXPECT_EQ(source.session().sessionPreset(), CaptureSession::Preset::hd1920x1080);
    // Frame times are on the host clock, so the newest frame of a running camera lies close to
    // now.
    EXPECT_NEAR(source.latestTime(), hostTimeSeconds(), 0.5);
    EXPECT_EQ(backend->starts.load(), 1);

    // A camera without 1920 × 1080: its largest size.
    source.configure(std::string("test:b"), std::nullopt);
    f = waitForFrame(200);
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(f.width(), 1280);
    EXPECT_EQ(source.session().sessionPreset(), CaptureSession::Preset::high);
}

// The steps build on each other: the source is started once and each configure begins from the
// state the step before left.
TEST_F(CameraSourcePatternTest, SwitchingDevicesFollowsTheInputRules) {
    source.configure(std::string("test:a"), std::nullopt);
    source.start();
    ASSERT_FALSE(waitForFrame(60).isNull());
    const int starts = backend->starts.load();

    // The same camera with another microphone: the camera input and the newest frame stay.
    source.configure(std::string("test:a"), std::string("no-such-microphone"));
    settle(source);
    EXPECT_FALSE(source.latest().isNull());
    EXPECT_EQ(backend->starts.load(), starts);
    // The one input is the camera's; a microphone id that matches nothing adds none.
    ASSERT_EQ(source.session().inputs().size(), 1u);

    // Another camera: the newest frame is dropped at once and the new camera's frames follow.
    source.configure(std::string("test:b"), std::nullopt);
    settle(source);
    EXPECT_TRUE(source.latest().isNull());
    EXPECT_FALSE(waitForFrame(200).isNull());

    // A camera that refuses access: no input, no frames.
    source.configure(std::string("test:denied"), std::nullopt);
    settle(source);
    EXPECT_TRUE(source.session().inputs().empty());
    EXPECT_TRUE(source.latest().isNull());

    // No camera (access denied by the user): nothing changes when there was none.
    source.configure(std::nullopt, std::nullopt);
    settle(source);
    EXPECT_TRUE(source.session().inputs().empty());

    // Stopping keeps the newest frame; stopping again does nothing.
    source.configure(std::string("test:a"), std::nullopt);
    ASSERT_FALSE(waitForFrame(60).isNull());
    source.stop();
    source.stop();
    settle(source);
    EXPECT_FALSE(source.session().isRunning());
    EXPECT_FALSE(source.latest().isNull());

    // No camera id with a camera: the input goes and so does the frame.
    source.configure(std::nullopt, std::nullopt);
    // The session is stopped by now, yet configuring still removes the input and clears the frame
    // that stopping had kept.
    settle(source);
    EXPECT_TRUE(source.session().inputs().empty());
    EXPECT_TRUE(source.latest().isNull());
}

TEST_F(CameraSourcePatternTest, QueuesAreNamedAfterTheirLabels) {
    source.configure(std::string("test:a"), std::nullopt);
    source.start();
    ASSERT_FALSE(waitForFrame(60).isNull());
    {
        std::lock_guard g(backend->labelLock);
        EXPECT_EQ(backend->label, "app.tessary.camera.video");
    }
    std::string thread;
    // The task runs on the queue's own thread, so pthread_self names that thread, and sync returns
    // only after the name is copied out. Linux limits thread names to 15 characters;
    // "camera.session" has 14, while the full dotted label checked above would not fit.
    source.sessionQueue().sync([&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread = name;
    });
    EXPECT_EQ(thread, "camera.session");
}

// One camera that can be opened is enough for authorized, so a real one would spoil the denied
// case.
TEST(CameraSourceAccess, DeniedOnlyWhenEveryCameraRefuses) {
    if (hasVideoNodes()) GTEST_SKIP() << "this computer has a camera";
    auto refusing = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{{{"test:locked", "Locked"}, {{640, 480}}, 10, true}});
    refusing->refusesEveryone = true;
    auto open = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{{{"test:open", "Open"}, {{640, 480}}}});
    const CameraBackends onlyRefusing{makeV4l2CameraBackend(), refusing};
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video, onlyRefusing), AuthorizationStatus::denied);
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video, {makeV4l2CameraBackend(), refusing, open}),
              AuthorizationStatus::authorized);
    auto input = CaptureDeviceInput::create({"test:locked", "Locked", MediaType::video}, onlyRefusing);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().code, DeviceErrorCode::accessDenied);
    if (std::getenv("PULSE_SERVER")) {
        EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::audio), AuthorizationStatus::authorized);
    }
}

TEST(CameraSourceMicrophone, SineSourceGivesItsLevelAndMonoBuffers) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a PulseAudio server";
    // module-sine-source plays a sine of amplitude 0.5: average power 0.125, about −9.03 dB.
    test::PulseModule sine("module-sine-source source_name=tessary_sine frequency=440");
    ASSERT_TRUE(sine.loaded());
    bool listed = false;
    for (const auto& m : CameraSource::microphones()) listed = listed || m.id == "tessary_sine";
    EXPECT_TRUE(listed);
    // PulseAudio also lists a ".monitor" source for each sink, which carries what is being played
    // and must not be offered as a microphone.
    for (const auto& m : CameraSource::microphones()) EXPECT_EQ(m.id.find(".monitor"), std::string::npos);

    CameraSource source;
    // The handler runs on the audio thread while the test reads the same variables, so both sides
    // take this lock.
    std::mutex lock;
    int buffers = 0;
    PcmFormat format;
    std::string thread;
    double lastTime = 0;
    source.onAudio = [&](const PcmView& pcm) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard g(lock);
        ++buffers;
        format = pcm.format;
        thread = name;
        lastTime = pcm.time.seconds();
    };
    EXPECT_EQ(source.microphoneLevel(), -160.0f);
    source.configure(std::nullopt, std::string("tessary_sine"));
    source.start();
    // The level settles at the tone's (-9.03 dBFS) after a few buffers.
    ASSERT_TRUE(poll([&] {
        // Both conditions must hold: at least four buffers handled, and a level between −10.03 and
        // −8.03.
        std::lock_guard g(lock);
        return buffers > 3 && std::abs(source.microphoneLevel() + 9.03) <= 1.0;
    })) << "waited for the tone's level, at "
        << source.microphoneLevel();
    EXPECT_NEAR(source.microphoneLevel(), -9.03, 1.0);
    {
        // Buffers are still arriving here, so the fields are read under the lock.
        std::lock_guard g(lock);
        EXPECT_GT(buffers, 3);
        EXPECT_EQ(format.sampleRate, 48000);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.sampleFormat, SampleFormat::float32);
        EXPECT_EQ(thread, "camera.audio");
        // The capture clock, less the source's latency (the sine source reports about 0.5 s).
        EXPECT_LT(lastTime, hostTimeSeconds());
        // Two seconds leaves room for the source's latency: a buffer stamped 0.5 s behind now
        // passes with 1.5 s to spare.
        EXPECT_GT(lastTime, hostTimeSeconds() - 2);
    }
    // Without a microphone the level reads −160 again.
    source.configure(std::nullopt, std::nullopt);
    settle(source);
    EXPECT_EQ(source.microphoneLevel(), -160.0f);
}

// With onAudio left unset the level must still rise, so metering does not depend on a handler.
TEST(CameraSourceMicrophone, BuffersWithoutAHandlerAreDropped) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a PulseAudio server";
    test::PulseModule sine("module-sine-source source_name=tessary_sine_quiet frequency=300");
    ASSERT_TRUE(sine.loaded());
    CameraSource source;
    source.configure(std::nullopt, std::string("tessary_sine_quiet"));
    source.start();
    // The threshold lies between the −160 read without a microphone and the tone's −9.03, so only
    // real sound passes it.
    EXPECT_TRUE(poll([&] { return source.microphoneLevel() > -20; }));
    source.configure(std::nullopt, std::nullopt);
    settle(source);
}

}  // namespace
}  // namespace tessary
