/*
 * Keeps the launcher's state behind setters that signal only a real change, so a view that writes
 * back the value it was just told starts no round of signals. Views read the pick and the target
 * as text and a map, built anew from the stored values at each read.
 */
#include "ui/desktop/LauncherState.h"

namespace tessary {

void LauncherState::setPick(Pick pick) {
    if (m_pick == pick) return;
    m_pick = pick;
    emit pickChanged();
}

void LauncherState::setTarget(std::optional<DesktopTarget> target) {
    if (m_target == target) return;
    m_target = std::move(target);
    emit targetChanged();
}

void LauncherState::setDragging(bool on) {
    if (m_dragging == on) return;
    m_dragging = on;
    emit draggingChanged();
}

QVariantMap LauncherState::targetMap() const {
    if (!m_target) return {};
    const DesktopTarget& t = *m_target;
    // Indexed by the number of the target's kind, so the order here has to follow that enum, and a
    // kind added there needs its entry here.
    static const char* const kinds[] = {"display", "window", "area"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[int(t.kind)])},
            {QStringLiteral("displayID"), qulonglong(t.displayID)},
            {QStringLiteral("windowID"), qulonglong(t.windowID)},
            {QStringLiteral("x"), t.frame.x()},
            {QStringLiteral("y"), t.frame.y()},
            {QStringLiteral("width"), t.frame.width()},
            {QStringLiteral("height"), t.frame.height()},
            {QStringLiteral("app"), QString::fromStdString(t.app)},
            {QStringLiteral("pid"), t.pid}};
}

QString LauncherState::name(Pick pick) {
    switch (pick) {
    case Pick::none: return QStringLiteral("none");
    case Pick::display: return QStringLiteral("display");
    case Pick::window: return QStringLiteral("window");
    case Pick::area: return QStringLiteral("area");
    }
    return QStringLiteral("none");
}

std::optional<LauncherState::Pick> LauncherState::pickNamed(const QString& name) {
    // Searches through name(), so the spellings stand in one place: "window" fails on none and
    // display, then gives Pick::window. "none" is a match too; unknown or differently cased text
    // gives nullopt.
    for (Pick p : {Pick::none, Pick::display, Pick::window, Pick::area})
        if (LauncherState::name(p) == name) return p;
    return std::nullopt;
}

}  // namespace tessary

#include "moc_LauncherState.cpp"
