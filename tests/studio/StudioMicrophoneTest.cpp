// The chosen microphone unplugged: a real PulseAudio source comes and goes under the studio.
#include "StudioFixture.h"

#include "platform/devices/CaptureSession.h"
#include "support/EventWait.h"
#include "support/PulseModule.h"

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;

bool listed(const std::string& id) {
    for (const CaptureDevice& d : CaptureDevice::devices(MediaType::audio))
        if (d.uniqueID == id) return true;
    return false;
}

class StudioMicrophoneTest : public test::StudioFixture {};

TEST_F(StudioMicrophoneTest, RemovingTheChosenMicrophoneSwitchesToTheDefaultWithOneReconfigure) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
    engine.listsRealDevices = true;
    std::string id;
    {
        test::PulseModule source("module-sine-source source_name=tessary_studio_mic frequency=440");
        ASSERT_TRUE(source.loaded());
        ASSERT_TRUE(waitUntil([&] { return listed("tessary_studio_mic"); }));
        StudioModel& m = start();
        id = "tessary_studio_mic";
        ASSERT_TRUE(m.setMicrophoneID(id));
        EXPECT_EQ(engine.configures.back().second, std::optional<std::string>(id));
        const auto configures = engine.configures.size();
        runEventsFor(300);  // any notice of the plug-in itself has arrived
        ASSERT_EQ(engine.configures.size(), configures);
        (void)configures;
    }
    // The module is unloaded: the device watcher tells the studio, which takes the default.
    const auto before = engine.configures.size();
    ASSERT_TRUE(waitUntil([&] { return model->microphoneID() != std::optional<std::string>(id); }));
    runEventsFor(500);  // later notices change nothing more
    const auto fallback = CaptureDevice::defaultDevice(MediaType::audio);
    EXPECT_EQ(model->microphoneID(), fallback ? std::optional(fallback->uniqueID) : std::nullopt);
    EXPECT_EQ(engine.configures.size(), before + 1);
    EXPECT_EQ(settings->string("microphoneID"), model->microphoneID());
}

}  // namespace
}  // namespace tessary
