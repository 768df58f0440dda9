#include "ui/desktop/PanelKeyboard.h"

#include "ui/desktop/DesktopLog.h"

#include "platform/devices/DisplaySession.h"
#include "platform/devices/X11KeyboardHandOver.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace tessary::PanelKeyboard {

namespace {

// Sees every press before the window does (Qt Quick's own filters may take it from there) and
// keeps the keyboard grab of the panel pressed last.
class Presses : public QObject {
public:
    explicit Presses(X11KeyboardHandOver& handOver) : QObject(&handOver), m_handOver(handOver) {
        connect(&handOver, &X11KeyboardHandOver::pressedElsewhere, this, &Presses::release);
        qApp->installEventFilter(this);
    }
    // (A filter that goes is taken off the application's list by Qt itself.)

    void shown(QWindow* panel) {
        m_panels.push_back(panel);
        m_handOver.watch(std::uint32_t(panel->winId()));
    }
    void hidden(QWindow* panel) {
        m_panels.erase(std::remove_if(m_panels.begin(), m_panels.end(),
                                      [panel](const QPointer<QWindow>& p) { return !p || p == panel; }),
                       m_panels.end());
        // The X server ended the grab with the window's mapping.
        if (m_holder == panel) m_holder = nullptr;
        m_handOver.forget(std::uint32_t(panel->winId()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (window != m_holder && std::find(m_panels.begin(), m_panels.end(), window) != m_panels.end()) {
                // One grab per client: taking it for this panel moves it from another.
                if (window->setKeyboardGrabEnabled(true)) m_holder = window;
                else qCInfo(logDesktop) << "a clicked panel could not hold the keyboard";
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void release() {
        if (QWindow* holder = m_holder) holder->setKeyboardGrabEnabled(false);
        m_holder = nullptr;
    }

    X11KeyboardHandOver& m_handOver;
    std::vector<QPointer<QWindow>> m_panels;
    QPointer<QWindow> m_holder;
};

// The application's one, on XWayland only (null elsewhere); it goes with the application.
Presses* presses() {
    static QPointer<Presses> one;
    if (one) return one;
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb") || currentDisplaySession() != DisplaySession::wayland)
        return nullptr;
    X11KeyboardHandOver* handOver = X11KeyboardHandOver::open(qApp).release();
    if (!handOver) {
        qCInfo(logDesktop) << "XWayland's server cannot be reached: the panels take no keys";
        return nullptr;
    }
    one = new Presses(*handOver);
    return one;
}

}  // namespace

void shown(QWindow* panel) {
    if (Presses* p = presses()) p->shown(panel);
}

void hidden(QWindow* panel) {
    if (Presses* p = presses(); p && panel->handle()) p->hidden(panel);
}

}  // namespace tessary::PanelKeyboard
