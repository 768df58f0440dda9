#pragma once

// A desktop take through the live road: the engine composing desktop canvases of a display,
// the recorder writing them to a movie. Shared by the tests that record the test display.

#include "capture/CaptureEngine.h"

#include "support/EventWait.h"
#include "support/RecordedMovie.h"

#include <gtest/gtest.h>

namespace tessary::fixture {

// The desktop layout of these takes: the screen card alone, no camera.
inline Layout desktopTakeLayout() {
    Layout layout;
    layout.mode = CaptureMode::desktop;
    layout.desktop.showsCamera = false;
    return layout;
}

// Records `display` (or only its `area`, in display points) in `layout` for 3 s into `movie`,
// 1920 × 1080 at 30 fps with no sound and no pointer, after half a second of rendering, and
// probes the finished movie into `recorded`.
inline ::testing::AssertionResult recordDesktopTake(const ShareableDisplay& display, const Layout& layout,
                                                    const QString& movie, RecordedMovie& recorded,
                                                    std::optional<Rect> area = std::nullopt) {
    CaptureEngine engine;
    engine.setLayout(layout);
    engine.setRecordingFPS(30);
    if (!engine.screen().start(ContentFilter::display(display), 60, false, true, area, true, false).ok())
        return ::testing::AssertionFailure() << "the screen did not start";
    engine.setRenderRate(60);
    engine.startRendering();
    test::runEventsFor(500);

    Recorder::Configuration configuration;
    configuration.url = movie;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.fps = 30;
    configuration.bitrate = 12'000'000;
    configuration.includesSystemAudio = false;
    configuration.tracksCursor = false;
    configuration.showsCursor = false;
    configuration.recordsSources = false;
    if (!engine.recorder().start(configuration).ok()) return ::testing::AssertionFailure() << "the recording did not start";
    test::runEventsFor(3000);
    auto finished = finishAndProbe(engine.recorder(), recorded);
    if (!finished) return finished;
    engine.setActive(false);
    engine.screen().stop();
    return ::testing::AssertionSuccess();
}

}  // namespace tessary::fixture
