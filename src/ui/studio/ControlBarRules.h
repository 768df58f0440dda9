#pragma once

#include "layout/Layout.h"

#include <QString>

namespace tessary {

// Which of the control bar's controls can be used, and the texts that follow the state.
struct ControlBarRules {
    // The recording phase as the bar sees it.
    enum class Phase { idle, countdown, recording, finishing };
    static Phase phase(const QString& name);  // "idle", "countdown", "recording", "finishing"; else idle

    struct Enabled {
        bool microphone = true;
        bool systemAudio = true;
        bool mirror = true;
        bool swap = true;
        bool framing = true;
        bool cameraPreview = true;
        bool record = true;
        friend bool operator==(const Enabled&, const Enabled&) = default;
    };
    // The microphone menu is locked while anything but idle: a take never changes microphone.
    static Enabled enabled(CaptureMode mode, Phase phase);

    static QString recordTip(Phase phase);
    static QString recordLabel(Phase phase);
    // The readout's text outside recording ("0:00", "Get ready", "Saving"); empty while recording.
    static QString idleReadout(Phase phase);
    // The five level bars: how many are lit for a level 0...1 (bar i lights above i/5).
    static int litBars(double level);
};

}  // namespace tessary
