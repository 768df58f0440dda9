#pragma once

#include "studio/RecordingState.h"

#include <optional>
#include <vector>

class QWindow;

namespace tessary {

// What the quit rule needs to know of one of the application's windows.
struct WindowFacts {
    bool panel = false;         // a floating tool window, popup or bar: never keeps the app alive
    bool canBecomeMain = true;  // a window that can hold the main content (not a transient dialog)
    bool visible = false;       // shown on screen, not minimised
    friend bool operator==(const WindowFacts&, const WindowFacts&) = default;
};

// The facts of a real window.
WindowFacts factsOf(const QWindow& window);

// Whether the application keeps running once a window has closed: some other window that is
// not a panel, can become main and is visible on screen. Minimised windows do not count.
bool keepsRunning(const std::vector<WindowFacts>& others);

// When a quit request may end the process.
enum class QuitAnswer {
    now,             // nothing is being written
    afterRecording,  // stop the recording, quit once its files are finished
    afterFinishing,  // a recording is being finished already: quit when that is done
    afterExport,     // an export runs: end it (its unfinished file removed), then quit
};
// `phase` is none while the window has not handed over the studio yet.
QuitAnswer quitAnswer(std::optional<RecordingState::Phase> phase, bool exporting);

// Whether the updater may replace the application now: never while the studio counts down,
// records or finishes, nor while the open editor exports.
bool mayInstallUpdate(std::optional<RecordingState::Phase> phase, bool editorOpen, bool exporting);

}  // namespace tessary
