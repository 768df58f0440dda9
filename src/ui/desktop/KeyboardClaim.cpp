#include "ui/desktop/KeyboardClaim.h"

#include "ui/desktop/DesktopLog.h"

#include <QEvent>
#include <QGuiApplication>

namespace tessary {

namespace {
// Enough for the window manager's own moves of the focus after a hand-over; a window still
// without the keyboard then is left to the user.
constexpr int kMostAsks = 6;
}  // namespace

void KeyboardClaim::claim(QWindow* window) {
    if (!window) return;
    for (auto* old : window->findChildren<KeyboardClaim*>(Qt::FindDirectChildrenOnly)) old->end();
    new KeyboardClaim(window);
}

KeyboardClaim::KeyboardClaim(QWindow* window) : QObject(window), m_window(window) {
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive()) end();
    });
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) end();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!m_window) return end();
        if (now == m_window) return end();
        // A panel hidden a moment ago may still be reported until its focus-out arrives.
        if (now && now->isVisible()) return end();
        if (!now) ask();
    });
    window->installEventFilter(this);
    ask();
}

bool KeyboardClaim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() && !m_window->isActive()) ask();
    return QObject::eventFilter(watched, event);
}

void KeyboardClaim::ask() {
    if (m_ended || !m_window || !m_window->isVisible()) return;
    if (m_window->isActive()) return end();
    if (++m_asks > kMostAsks) {
        qCInfo(logDesktop) << "the returning window did not get the keyboard";
        return end();
    }
    m_window->requestActivate();
}

void KeyboardClaim::end() {
    if (m_ended) return;
    m_ended = true;
    if (m_window) m_window->removeEventFilter(this);
    deleteLater();
}

}  // namespace tessary

#include "moc_KeyboardClaim.cpp"
