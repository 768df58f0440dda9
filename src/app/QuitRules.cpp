/*
 * Answers when the process may end and when an update may replace it, working on plain values and
 * keeping no state. factsOf() reduces a window to three flags, and keepsRunning() looks for a
 * single window that meets all three conditions. quitAnswer() and mayInstallUpdate() judge the
 * recording phase first and the export after it, with a missing phase letting both go ahead.
 */
#include "app/QuitRules.h"

#include <QWindow>

namespace tessary {

WindowFacts factsOf(const QWindow& window) {
    WindowFacts f;
    const Qt::WindowType type = window.type();
    f.panel = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Drawer ||
              window.flags().testFlag(Qt::WindowStaysOnTopHint) || window.flags().testFlag(Qt::FramelessWindowHint);
    // A dialog that belongs to another window (a sheet, the About box) never becomes main.
    f.canBecomeMain = window.transientParent() == nullptr && type != Qt::Dialog && type != Qt::Sheet;
    // isVisible() alone can stay true for a minimised window, so its state and visibility are
    // tested as well.
    f.visible = window.isVisible() && !(window.windowStates() & Qt::WindowMinimized) &&
                window.visibility() != QWindow::Minimized && window.visibility() != QWindow::Hidden;
    return f;
}

bool keepsRunning(const std::vector<WindowFacts>& others) {
    for (const WindowFacts& w : others)
        if (!w.panel && w.canBecomeMain && w.visible) return true;
    return false;
}

QuitAnswer quitAnswer(std::optional<RecordingState::Phase> phase, bool exporting) {
    if (!phase) return QuitAnswer::now;
    switch (*phase) {
    case RecordingState::Phase::recording: return QuitAnswer::afterRecording;
    // Quitting now would cut the movie or its sidecars short while the recorder writes them.
    case RecordingState::Phase::finishing: return QuitAnswer::afterFinishing;
    case RecordingState::Phase::countdown:
    case RecordingState::Phase::idle: break;
    }
    return exporting ? QuitAnswer::afterExport : QuitAnswer::now;
}

bool mayInstallUpdate(std::optional<RecordingState::Phase> phase, bool editorOpen, bool exporting) {
    if (!phase) return true;
    // Stricter than quitAnswer(): a countdown does not delay a quit, but it does block an install.
    if (*phase != RecordingState::Phase::idle) return false;
    if (!editorOpen) return true;
    return !exporting;
}

}  // namespace tessary
