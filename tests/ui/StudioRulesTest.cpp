/*
 * Checks the studio's layout and text rules as plain functions, without a view, camera or display.
 * Each test holds a table of inputs and expected results and runs all its rows, since EXPECT does
 * not stop at the first failure; most messages name the row. Many rows sit right at a limit, so a
 * changed comparison or constant shows up here. The rules share no state: what a drag must
 * remember is passed in and handed back.
 */
#include "ui/studio/ControlBarRules.h"
#include "ui/studio/SplitRule.h"
#include "ui/studio/StageMetrics.h"
#include "ui/studio/StudioPage.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// The rows take 72 off the width and 162 off the height, with floors of 200 and 300. A page of 272
// x 462 lands exactly on the floor, and one pixel more each way gives 201 x 301.
TEST(StudioRules, StageRoomNeverDropsBelowTheMinimum) {
    const struct {
        Size page, room;
    } cases[] = {
        {{1200, 900}, {1128, 738}},
        {{250, 400}, {200, 300}},
        {{272, 462}, {200, 300}},
        {{273, 463}, {201, 301}},
    };
    for (const auto& c : cases) {
        const Size room = StageMetrics::available(c.page);
        EXPECT_DOUBLE_EQ(room.width, c.room.width) << c.page.width;
        EXPECT_DOUBLE_EQ(room.height, c.room.height) << c.page.height;
    }
}

// Plain wins over everything, even a matching 16:9 shape. Next the shape must fit, within 0.02 for
// 9:16: 0.5825 is 0.02 from 0.5625 and passes, 0.54 is 0.0225 away and gets the plain card. Then a
// landscape stage gives the monitor, and a vertical one the phone or, without device frames, the
// portrait card.
TEST(StudioRules, FrameChoiceTakesTheFirstBranchThatApplies) {
    using F = StageMetrics::Frame;
    const struct {
        const char* name;
        // With no aspect given, the stage's own shape applies and no row falls back to the plain
        // card.
        std::optional<double> aspect;
        bool plain, landscape, device;
        F frame;
    } cases[] = {
        {"studio landscape", std::nullopt, false, true, true, F::monitor},
        {"studio vertical with frames", std::nullopt, false, false, true, F::phone},
        {"studio vertical without frames", std::nullopt, false, false, false, F::portraitCard},
        {"0.57 counts as 9:16", 0.57, false, false, true, F::phone},
        {"0.5825 is at the tolerance", 0.5825, false, false, false, F::portraitCard},
        {"0.54 gets the plain card", 0.54, false, false, true, F::plainCard},
        {"16:9 framed", 1.79, false, true, true, F::monitor},
        {"16:9 plain", 1.79, true, true, true, F::plainCard},
        {"16:9 shape on a vertical stage", 1.78, false, false, true, F::phone},
        {"square", 1.0, false, false, true, F::plainCard},
    };
    for (const auto& c : cases) EXPECT_EQ(StageMetrics::choose(c.aspect, c.plain, c.landscape, c.device), c.frame) << c.name;
}

TEST(StudioRules, PhoneIsLimitedByTheNarrowerSideAndHoldsA916Picture) {
    // Device height over width: a bezel of 0.034 of the width on both sides, and between them a
    // screen of 402 to 874. It comes to about 2.094, so a room 800 high holds a device about 382
    // wide.
    const double ratio = 2 * 0.034 + (1 - 2 * 0.034) * 874.0 / 402.0;
    const struct {
        Size room;
        double device;
    } cases[] = {
        {{300, 2000}, 300},          // tall and narrow: the width limits
        {{2000, 800}, 800 / ratio},  // wide and short: the height limits
    };
    for (const auto& c : cases) {
        const auto p = StageMetrics::phone(c.room);
        EXPECT_NEAR(p.device.width, c.device, 1e-9);
        EXPECT_LE(p.device.height, c.room.height + 1e-9);
        EXPECT_NEAR(p.canvas.size.width / p.canvas.size.height, 9.0 / 16.0, 1e-12);
        // A unit is the screen's width over 402. For the 300 wide device the screen is 279.6, the
        // unit about 0.696, and the canvas starts about 39 down.
        EXPECT_NEAR(p.canvas.origin.y, p.unit * 56, 1e-12);
        EXPECT_NEAR(p.unit, p.screen.size.width / 402.0, 1e-12);
        EXPECT_NEAR(p.screen.origin.x, 0.034 * p.device.width, 1e-12);
    }
}

// The stand fits 12% of the room's height with a cap of 70: 400 gives 48, while 900 would give 108
// and is held at 70.
TEST(StudioRules, MonitorStandIsAtMostSeventyAndTheScreenIs169) {
    const struct {
        Size room;
        bool framed;
        double stand;
    } cases[] = {
        {{1600, 900}, true, 70},
        {{1600, 400}, true, 48},
        {{1600, 900}, false, 0},
    };
    for (const auto& c : cases) {
        const auto m = StageMetrics::monitor(c.room, c.framed);
        EXPECT_DOUBLE_EQ(m.standHeight, c.stand);
        EXPECT_NEAR(m.screen.height / m.screen.width, 9.0 / 16.0, 1e-12);
        // Picture, both bezels and stand together must fit the room; the small slack only absorbs
        // rounding.
        EXPECT_LE(m.screen.height + 2 * m.bezel + m.standHeight, c.room.height + 1e-9);
        EXPECT_LE(m.deviceWidth, c.room.width);
        if (!c.framed) {
            EXPECT_NEAR(m.screen.height, c.room.height, 1e-9);  // the whole height goes to the picture
        }
    }
}

// In these rows the two sound controls work only while idle; swap, framing and camera preview
// depend on dual mode and not on the phase. Mirror stays on throughout, and record is off only
// while finishing, so a countdown can still be cancelled.
TEST(StudioRules, ControlBarEnableMatrix) {
    using P = ControlBarRules::Phase;
    using E = ControlBarRules::Enabled;
    // microphone, system audio, mirror, swap, framing, camera preview, record
    const struct {
        CaptureMode mode;
        P phase;
        E enabled;
    } cases[] = {
        {CaptureMode::camera, P::idle, {true, true, true, false, false, false, true}},
        {CaptureMode::dual, P::idle, {true, true, true, true, true, true, true}},
        {CaptureMode::dual, P::countdown, {false, false, true, true, true, true, true}},
        {CaptureMode::dual, P::recording, {false, false, true, true, true, true, true}},
        {CaptureMode::camera, P::recording, {false, false, true, false, false, false, true}},
        {CaptureMode::dual, P::finishing, {false, false, true, true, true, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlBarRules::enabled(c.mode, c.phase), c.enabled) << int(c.mode) << "/" << int(c.phase);
}

// An unknown phase name is treated as idle. During the countdown the tip says Cancel though the
// label still reads Start Recording.
TEST(StudioRules, RecordButtonAndReadoutTextsFollowThePhase) {
    using P = ControlBarRules::Phase;
    const struct {
        const char* name;
        const char* tip;
        const char* label;
        // Empty while recording, when the running time takes this place.
        const char* readout;
    } cases[] = {
        {"idle", "Start recording  Ctrl+R", "Start Recording", "0:00"},
        {"countdown", "Cancel", "Start Recording", "Get ready"},
        {"recording", "Stop recording  Ctrl+R", "Stop Recording", ""},
        {"finishing", "Stop recording  Ctrl+R", "Stop Recording", "Saving"},
        {"unheard of", "Start recording  Ctrl+R", "Start Recording", "0:00"},
    };
    for (const auto& c : cases) {
        const P phase = ControlBarRules::phase(QString::fromLatin1(c.name));
        EXPECT_EQ(ControlBarRules::recordTip(phase), QString::fromLatin1(c.tip)) << c.name;
        EXPECT_EQ(ControlBarRules::recordLabel(phase), QString::fromLatin1(c.label)) << c.name;
        EXPECT_EQ(ControlBarRules::idleReadout(phase), QString::fromLatin1(c.readout)) << c.name;
    }
}

// Fits five bars with thresholds 0, 0.2, 0.4, 0.6 and 0.8. A level of 0.2 is above only the first,
// so one bar lights; 0.21 lights two.
TEST(StudioRules, LevelBarsLightStrictlyAboveTheirThreshold) {
    const struct {
        double level;
        int lit;
    } cases[] = {{0, 0}, {0.2, 1}, {0.21, 2}, {0.6, 3}, {0.8, 4}, {0.81, 5}, {1, 5}};
    for (const auto& c : cases) EXPECT_EQ(ControlBarRules::litBars(c.level), c.lit) << c.level;
}

// The split is the start plus dy over the height, here 1000, held between 0.2 and 0.8. Closer than
// 0.015 to the middle it becomes 0.5: 0.514 snaps and 0.515 does not. The tap comes only on entry,
// so a caller has to pass the last step's snapped result back in.
TEST(StudioRules, SplitDragClampsAndSnapsOnceEachEntry) {
    const struct {
        const char* name;
        double start, dy;
        bool wasSnapped;
        double split;
        bool snapped, tap;
    } cases[] = {
        {"into the snap zone taps", 0.5, 5, false, 0.5, true, true},
        {"inside the zone does not tap again", 0.5, 14, true, 0.5, true, false},
        {"0.515 leaves the zone", 0.5, 15, true, 0.515, false, false},
        {"clamped below", 0.3, -500, false, 0.2, false, false},
        {"clamped above", 0.7, 500, false, 0.8, false, false},
        {"back through the middle taps again", 0.6, -95, false, 0.5, true, true},
    };
    for (const auto& c : cases) {
        const auto step = SplitRule::drag(c.start, c.dy, 1000, c.wasSnapped);
        EXPECT_NEAR(step.split, c.split, 1e-12) << c.name;
        EXPECT_EQ(step.snapped, c.snapped) << c.name;
        EXPECT_EQ(step.tap, c.tap) << c.name;
    }
}

// The split is the share of the upper part, so 0.3 with the camera on top leaves the screen 70%.
// At 0.505 the shares must still add up to 100: rounding 50.5 and 49.5 separately would give 51
// and 50.
TEST(StudioRules, ProportionsNameEachSourceShare) {
    const struct {
        double split;
        bool screenOnTop;
        const char* text;
    } cases[] = {
        {0.62, true, "Screen 62%  \u00B7  Camera 38%"},
        {0.3, false, "Screen 70%  \u00B7  Camera 30%"},
        {0.505, true, "Screen 51%  \u00B7  Camera 49%"},
    };
    // Read as UTF-8 because of the middle dot, which Latin-1 would turn into two characters.
    for (const auto& c : cases)
        EXPECT_EQ(SplitRule::proportions(c.split, c.screenOnTop), QString::fromUtf8(c.text)) << c.split;
}

// A line break at the end survives, which QString::trimmed() would remove. Spaces inside a name
// stay, and a name of blanks alone becomes empty.
TEST(StudioRules, PresetNamesAreTrimmedOfSpacesAndTabsOnly) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  Talk  ", "Talk"}, {"\tTalk\t ", "Talk"}, {"   ", ""}, {"Talk\n", "Talk\n"}, {"My  Dual", "My  Dual"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudioPage::trimmedName(QString::fromLatin1(c.typed)), QString::fromLatin1(c.stored)) << c.typed;
}

}  // namespace
}  // namespace tessary::test
