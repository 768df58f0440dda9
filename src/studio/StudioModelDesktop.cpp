// Desktop mode: entering and leaving it, and starting a recording of a picked display, window
// or area.
#include "studio/StudioModel.h"

#include "studio/StudioLog.h"

#include "layout/DesktopStyle.h"

namespace tessary {
namespace {

constexpr double kFreshPictureWait = 0.25;
constexpr double kFreshPicturePoll = 0.008;
constexpr double kCountdownSettle = 0.05;

}  // namespace

struct StudioModel::DesktopStart {
    DesktopTarget target;
    std::optional<QString> oldID;
    Frame before;  // the newest screen picture before the switch; held so its memory stays its own
    double deadline = 0;
    bool windowGone = false;
    std::function<void()> done;
};

void StudioModel::enterDesktopMode() {
    if (m_layout.mode == CaptureMode::desktop) return;
    // Its tiles say what the desktop offers from the first visit on.
    loadScreenAbilities();
    m_modeBeforeDesktop = m_layout.mode;
    Layout l = m_layout;
    l.mode = CaptureMode::desktop;
    setLayout(l);
}

void StudioModel::leaveDesktopMode() {
    // While the launcher's recorder bar is up desktop mode is being set up, whatever the hidden
    // studio page thinks; the launcher clears its bar before it leaves.
    if (m_layout.mode != CaptureMode::desktop || !m_recordingState.isIdle() || m_launcherBarOpen) return;
    Layout l = m_layout;
    l.mode = m_modeBeforeDesktop;
    setLayout(l);
}

void StudioModel::willStartDesktopRecording() { setDesktopStarting(true); }

void StudioModel::setLauncherState(bool exists, bool barOpen) {
    m_launcherExists = exists;
    m_launcherBarOpen = barOpen;
}

void StudioModel::startDesktopRecording(const DesktopTarget& target, std::function<void()> done) {
    if (!m_recordingState.isIdle()) {
        // The announcement set desktopStarting; a refused start must not leave it set, or
        // capture would stay needed for good.
        setDesktopStarting(false);
        if (done) done();
        return;
    }
    auto start = std::make_shared<DesktopStart>();
    start->target = target;
    start->done = std::move(done);
    setDesktopStarting(true);
    if (m_layout.mode != CaptureMode::desktop) {
        Layout l = m_layout;
        l.mode = CaptureMode::desktop;
        setLayout(l);
    }
    if (auto remembered = DesktopStyle::remembered(m_settings); remembered && !(*remembered == m_layout.desktop)) {
        Layout l = m_layout;
        l.desktop = *remembered;
        setLayout(l);
    }
    loadScreenSources([this, start] { desktopSelect(start); });
}

void StudioModel::desktopSelect(std::shared_ptr<DesktopStart> start) {
    if (m_layout.mode != CaptureMode::desktop || !m_recordingState.isIdle()) {
        // The desktop answered after the person left desktop mode, or began another take: a
        // late answer never starts a countdown nobody asked for now.
        qCInfo(logStudio) << "a desktop start the person left is not begun";
        setDesktopStarting(false);
        if (start->done) start->done();
        return;
    }
    m_desktopArmed = true;
    start->oldID = m_screenID;
    const DesktopTarget& target = start->target;
    switch (target.kind) {
    case DesktopTarget::Kind::display:
        m_screenArea.reset();
        setScreenID(QStringLiteral("d%1").arg(target.displayID));
        break;
    case DesktopTarget::Kind::window: {
        m_screenArea.reset();
        const QString key = QStringLiteral("w%1").arg(target.windowID);
        if (!m_sources.windows.count(key)) {
            // Never record the whole display in place of a window that went away: say so and
            // let the user pick again.
            qCInfo(logStudio) << "picked window" << key << "is gone";
            start->windowGone = true;
            m_desktopArmed = false;
            updateScreenCapture();
            raiseToast(QStringLiteral("macwindow.badge.plus"), QStringLiteral("The window closed. Pick it again."));
            emit desktopLauncherRequested(QStringLiteral("window"));
            desktopFinal(start);
            return;
        }
        setScreenID(key);
        break;
    }
    case DesktopTarget::Kind::area: {
        Point origin;
        if (auto it = m_sources.displays.find(QStringLiteral("d%1").arg(target.displayID)); it != m_sources.displays.end())
            origin = it->second.frame.origin;
        m_screenArea = target.frame.offsetBy(-origin.x, -origin.y).integral();
        const QString key = QStringLiteral("r%1").arg(target.displayID);
        if (m_screenID == key) updateScreenCapture();
        else setScreenID(key);
        break;
    }
    }
    start->before = m_engine.latestScreenFrame();
    if (m_screenID == start->oldID) updateScreenCapture();
    afterScreenSteps([this, alive = m_alive, start] {
        if (!*alive) return;
        start->deadline = m_scheduler.now() + kFreshPictureWait;
        desktopWaitForPicture(start);
    });
}

void StudioModel::desktopWaitForPicture(std::shared_ptr<DesktopStart> start) {
    if (m_scheduler.now() < start->deadline) {
        const Frame latest = m_engine.latestScreenFrame();
        if (latest.isNull() || latest.sharesMemoryWith(start->before)) {
            post(kFreshPicturePoll, [this, start] { desktopWaitForPicture(start); });
            return;
        }
    }
    start->before = Frame();
    desktopBegin(start);
}

void StudioModel::desktopBegin(std::shared_ptr<DesktopStart> start) {
    beginRecording();
    if (m_output.countdown) {
        post(kCountdownSettle, [this, start] { desktopFinal(start); });
        return;
    }
    desktopFinal(start);
}

void StudioModel::desktopFinal(std::shared_ptr<DesktopStart> start) {
    setDesktopStarting(false);
    if (!start->windowGone && m_recordingState.isIdle() && !m_countdownTask) {
        // Nothing started: give the user the main window back.
        leaveDesktopMode();
        emit mainWindowRaiseRequested();
    }
    if (start->done) start->done();
}

std::optional<StudioModel::RecordedArea> StudioModel::recordingArea() const {
    if (!m_screenID || !m_screenID->startsWith(u'r') || !m_screenArea) return std::nullopt;
    bool ok = false;
    const QString rest = m_screenID->mid(1);
    const uint id = rest.toUInt(&ok);
    if (!ok || rest.isEmpty() || !rest.front().isDigit()) return std::nullopt;
    Point origin;
    if (auto it = m_sources.displays.find(QStringLiteral("d%1").arg(id)); it != m_sources.displays.end())
        origin = it->second.frame.origin;
    return RecordedArea{m_screenArea->offsetBy(origin.x, origin.y), id};
}

std::optional<Rect> StudioModel::displayFrame(std::uint32_t displayID) const {
    if (auto it = m_sources.displays.find(QStringLiteral("d%1").arg(displayID)); it != m_sources.displays.end())
        return it->second.frame;
    return std::nullopt;
}

std::optional<std::uint32_t> StudioModel::recordedDisplayID() const {
    if (!m_screenID) return std::nullopt;
    const QString& id = *m_screenID;
    if (auto it = m_sources.displays.find(id); it != m_sources.displays.end()) return it->second.displayID;
    if (auto it = m_sources.apps.find(id); it != m_sources.apps.end()) return it->second.display.displayID;
    if (id.startsWith(u'r')) {
        if (auto it = m_sources.displays.find(QStringLiteral("d") + id.mid(1)); it != m_sources.displays.end())
            return it->second.displayID;
        return std::nullopt;
    }
    if (auto it = m_sources.windows.find(id); it != m_sources.windows.end()) {
        for (const auto& [key, display] : m_sources.displays)
            if (display.frame.intersects(it->second.frame)) return display.displayID;
    }
    return std::nullopt;
}

}  // namespace tessary
