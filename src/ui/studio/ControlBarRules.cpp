/*
 * Turns the recording phase and capture mode into what the control bar shows: which controls can
 * be used and which texts appear. A phase name becomes a Phase first, and the rules on controls
 * and texts work from that; nothing is stored between calls.
 */
#include "ui/studio/ControlBarRules.h"

namespace tessary {

ControlBarRules::Phase ControlBarRules::phase(const QString& name) {
    if (name == QLatin1String("countdown")) return Phase::countdown;
    if (name == QLatin1String("recording")) return Phase::recording;
    if (name == QLatin1String("finishing")) return Phase::finishing;
    return Phase::idle;
}

ControlBarRules::Enabled ControlBarRules::enabled(CaptureMode mode, Phase phase) {
    const bool dual = mode == CaptureMode::dual;
    const bool idle = phase == Phase::idle;
    Enabled e;
    e.microphone = idle;
    e.systemAudio = idle;
    e.mirror = true;
    e.swap = dual;
    e.framing = mode != CaptureMode::camera;
    e.cameraPreview = mode != CaptureMode::camera;
    // Stays usable in the countdown, when recordTip() says Cancel; only finishing locks it.
    e.record = phase != Phase::finishing;
    return e;
}

QString ControlBarRules::recordTip(Phase phase) {
    switch (phase) {
    case Phase::recording:
    case Phase::finishing: return QStringLiteral("Stop recording  Ctrl+R");
    case Phase::countdown: return QStringLiteral("Cancel");
    case Phase::idle: break;
    }
    return QStringLiteral("Start recording  Ctrl+R");
}

QString ControlBarRules::recordLabel(Phase phase) {
    return phase == Phase::recording || phase == Phase::finishing ? QStringLiteral("Stop Recording")
                                                                  : QStringLiteral("Start Recording");
}

QString ControlBarRules::idleReadout(Phase phase) {
    switch (phase) {
    case Phase::idle: return QStringLiteral("0:00");
    case Phase::countdown: return QStringLiteral("Get ready");
    case Phase::finishing: return QStringLiteral("Saving");
    case Phase::recording: break;
    }
    return {};
}

int ControlBarRules::litBars(double level) {
    // The comparison is strict, so a level of 0 lights nothing; 0.5 passes 0, 0.2 and 0.4 and
    // lights three, and a level above 1 still stops at five.
    int lit = 0;
    for (int i = 0; i < 5; ++i)
        if (level > i / 5.0) ++lit;
    return lit;
}

}  // namespace tessary
