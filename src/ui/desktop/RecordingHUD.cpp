#include "ui/desktop/RecordingHUD.h"

#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/DesktopPanel.h"
#include "ui/desktop/DesktopPlacement.h"
#include "ui/desktop/KeyboardClaim.h"
#include "ui/desktop/WindowPlace.h"
#include "ui/studio/PreviewSource.h"

#include "platform/core/QtGeometry.h"
#include "platform/devices/DisplaySession.h"
#include "platform/devices/X11StackingWatch.h"
#include "studio/StudioModel.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QRectF>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tessary {

RecordingHUD::RecordingHUD(Services services, QObject* parent)
    : QObject(parent), m_model(&services.model), m_engine(services.engine), m_preview(services.preview) {
    // A Wayland compositor composites every window: see-through panels need no shape there.
    m_compositing = DesktopPanel::compositingAvailable() ||
                    QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // Queued: a state change is handled on a later turn than the one that published it.
    connect(m_model, &StudioModel::recordingStateChanged, this, &RecordingHUD::update, Qt::QueuedConnection);
    m_model->setCountdownOnScreen(true);
    connect(
        m_model, &StudioModel::showsCameraBubbleChanged, this,
        [this] {
            if (m_model) updateBubble(m_model->showsCameraBubble());
        },
        Qt::QueuedConnection);
    QTimer::singleShot(0, this, &RecordingHUD::update);
}

RecordingHUD::~RecordingHUD() {
    if (m_model) m_model->setCountdownOnScreen(false);
    m_stacking.reset();
    delete m_areaFrame;
    delete m_countdown;
    delete m_bubble;
    delete m_controls;
}

DesktopPanel* RecordingHUD::makePanel(const QString& file, const QVariantMap& properties, const Rect& frame,
                                      bool passThrough, bool overlay) {
    // Natively on Wayland a client's window can be covered by any other, whose clicks would then
    // take those meant for Stop: the controls lie on the compositor's overlay layer where it has
    // one (onOverlay() gives none elsewhere).
    if (overlay)
        if (DesktopPanel* panel = DesktopPanel::onOverlay(m_engine, file, properties, frame, passThrough)) return panel;
    auto* panel = new DesktopPanel(m_engine, file, properties, frame, passThrough, m_compositing);
    WindowPlace::holdSize(panel, panel->size());
    panel->showOnTop();
    return panel;
}

void RecordingHUD::keepOnTop() {
    if (!isUp() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // The panels bypass the window manager, which stacks the window it focuses on top: after a
    // click on another window that window would cover them, and through Xwayland take every
    // click meant for Stop. They rise again whenever another window does.
    if (!m_stacking) m_stacking = X11StackingWatch::open();
    if (!m_stacking) return;
    std::vector<std::uint32_t> windows;
    for (DesktopPanel* p : {m_areaFrame, m_countdown, m_bubble, m_controls})
        if (p && p->handle()) windows.push_back(std::uint32_t(p->winId()));
    m_stacking->keepOnTop(std::move(windows));
}

void RecordingHUD::comeForward() {
    if (!isUp()) return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Nothing keeps a floating window above the others there: the panels are mapped anew,
        // the one that takes the keyboard last (controls on the compositor's overlay layer lie
        // above every window already).
        for (DesktopPanel* p : {m_countdown, m_bubble, m_controls})
            if (p) p->mapAnew();
        QTimer::singleShot(0, this, [this] {
            if (DesktopPanel* keys = keyboardPanel()) KeyboardClaim::claim(keys);
        });
        return;
    }
    for (DesktopPanel* p : {m_areaFrame, m_countdown, m_bubble, m_controls})
        if (p) p->raise();
    KeyboardClaim::claim(m_controls);
    keepOnTop();
}

DesktopPanel* RecordingHUD::keyboardPanel() const {
    // Controls on the compositor's overlay layer never take the keyboard: the bubble takes it
    // for them when shown.
    return m_controls && m_controls->isOverlay() ? m_bubble : m_controls;
}

void RecordingHUD::closePanel(DesktopPanel*& panel) {
    if (!panel) return;
    panel->hide();
    panel->deleteLater();
    panel = nullptr;
}

void RecordingHUD::update() {
    if (!m_model) return;
    const RecordingState state = m_model->recordingState();
    const bool screenMode = m_model->layout().mode != CaptureMode::camera;
    switch (state.phase) {
    case RecordingState::Phase::countdown:
        if (!isUp() && !screenMode) return;
        enter();
        showCountdown(state.count);
        return;
    case RecordingState::Phase::recording:
        if (!isUp() && !screenMode) return;
        enter();
        if (m_countdown) {
            closePanel(m_countdown);
            // Until the window server shows the controls as they are now and the badge gone,
            // the screen's pictures may hold either: the take keeps none of those.
            if (m_controls)
                m_controls->whenPresented([model = m_model, controls = QPointer<DesktopPanel>(m_controls)] {
                    if (model) model->screenCleared();
                    // A compositor sends the screen's pictures as it changes, and the picture of
                    // this change was taken before it was known to be shown: on a still screen
                    // the take would wait for the next change. The controls drawn once more
                    // make the compositor send a picture the take keeps at once.
                    if (controls) controls->whenPresented([] {});
                });
            else m_model->screenCleared();
        }
        keepOnTop();
        return;
    case RecordingState::Phase::idle:
        if (isUp()) exit();
        return;
    case RecordingState::Phase::finishing: return;
    }
}

QScreen* RecordingHUD::recordedScreen() const {
    const auto id = m_model ? m_model->recordedDisplayID() : std::nullopt;
    if (id) {
        // The studio names a display after the screen of the same output.
        const QString key = QStringLiteral("d%1").arg(*id);
        for (const ScreenOption& o : m_model->screenOptions())
            if (o.id == key)
                for (QScreen* s : QGuiApplication::screens())
                    if (o.title == s->name()) return s;
        // A display the desktop's picker chose carries no output name: it is told by its place.
        if (const auto frame = m_model->displayFrame(*id))
            for (QScreen* s : QGuiApplication::screens())
                if (rectOf(s->geometry()) == *frame) return s;
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) return s;
    return QGuiApplication::screens().isEmpty() ? nullptr : QGuiApplication::screens().constFirst();
}

void RecordingHUD::enter() {
    if (isUp() || !m_model) return;
    m_hiddenWindows.clear();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || qobject_cast<DesktopPanel*>(w)) continue;
        if (w->type() != Qt::Window && w->type() != Qt::Dialog) continue;
        m_hiddenWindows.emplace_back(w);
        WindowPlace::remember(w);
        w->hide();
    }
    QScreen* screen = recordedScreen();
    const Rect visible = screen ? rectOf(screen->availableGeometry()) : Rect{0, 0, 1920, 1080};
    // The frame comes first: it lies below the controls and the bubble, also where the
    // compositor stacks (and focuses) windows in the order they come, so the controls take the
    // clicks meant for them. On a Wayland desktop no frame is shown: a window there is only
    // placed by covering the whole screen, and a compositor may take a click beside a window's
    // input region for the window anyway (sway 1.7 focuses and raises it), which would lock the
    // desktop and the controls under the frame for the whole take. Through XWayland alike: its
    // windows' surfaces take every click, whatever their X input shape, and hand those beside
    // the area to no Wayland window beneath.
    const bool framed = currentDisplaySession() != DisplaySession::wayland;
    if (const auto area = framed ? m_model->recordingArea() : std::nullopt) {
        for (QScreen* s : QGuiApplication::screens()) {
            const Rect frame = rectOf(s->geometry());
            if (!frame.intersects(area->rect)) continue;
            const Rect local = DesktopPlacement::local(area->rect, frame);
            m_areaFrame = makePanel(QStringLiteral("AreaFrame.qml"),
                                    {{QStringLiteral("area"), QRectF(local.x(), local.y(), local.width(), local.height())}},
                                    frame, true);
            break;
        }
    }
    m_controls = makePanel(QStringLiteral("RecordingControls.qml"),
                           {{QStringLiteral("studio"), QVariant::fromValue(m_model.data())}},
                           DesktopPlacement::controlsFrame(visible), false, true);
    updateBubble(m_model->showsCameraBubble());
    if (m_areaFrame) {
        m_controls->raise();
        if (m_bubble) m_bubble->raise();
    }
    // A recording is started from this application, which stays the one the user works with
    // while its windows step aside: the strip takes the keyboard, so the application's keys
    // (Ctrl+R to stop, Ctrl+Q to quit) keep working until the user turns to another window.
    // Claimed until it arrives: the window manager ignores a panel it has not mapped yet, and
    // may move the focus on its own once the windows that step aside are gone.
    if (DesktopPanel* keys = keyboardPanel()) KeyboardClaim::claim(keys);
    keepOnTop();
    qCInfo(logDesktop) << "recording HUD up";
}

void RecordingHUD::showCountdown(int number) {
    if (m_countdown && m_countdown->view()) {
        m_countdown->view()->setProperty("number", number);
        return;
    }
    QScreen* screen = recordedScreen();
    const Rect visible = screen ? rectOf(screen->availableGeometry()) : Rect{0, 0, 1920, 1080};
    m_countdown = makePanel(QStringLiteral("CountdownBadge.qml"), {{QStringLiteral("number"), number}},
                            DesktopPlacement::countdownFrame(visible), true);
    keepOnTop();
}

void RecordingHUD::updateBubble(bool show) {
    if (!isUp() || !m_model) return;
    if (!show) {
        closePanel(m_bubble);
        keepOnTop();
        return;
    }
    if (m_bubble) return;
    QScreen* screen = recordedScreen();
    if (!screen) return;
    const BubbleCorner corner = m_model->layout().mode == CaptureMode::desktop ? m_model->layout().desktop.corner
                                                                               : BubbleCorner::bottomRight;
    m_bubble = makePanel(QStringLiteral("CameraBubble.qml"),
                         {{QStringLiteral("source"), QVariant::fromValue(m_preview.data())},
                          {QStringLiteral("mirrored"), m_model->layout().mirrorCamera}},
                         DesktopPlacement::hudBubbleFrame(rectOf(screen->availableGeometry()), corner), false);
    keepOnTop();
}

void RecordingHUD::exit() {
    m_stacking.reset();
    closePanel(m_controls);
    closePanel(m_bubble);
    closePanel(m_countdown);
    closePanel(m_areaFrame);
    std::vector<QPointer<QWindow>> windows;
    windows.swap(m_hiddenWindows);
    if (windows.empty()) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (!qobject_cast<DesktopPanel*>(w) && w->type() == Qt::Window && !w->transientParent() && w->handle()) {
                windows.emplace_back(w);
                break;
            }
    }
    QTimer::singleShot(40, this, [windows] {
        for (const auto& w : windows) {
            if (!w) continue;
            w->setOpacity(0);
            WindowPlace::restore(w);
            w->show();
            w->raise();
            // The keyboard goes back to the window, also when the strip that held it has just
            // gone and the window manager moves the focus on its own.
            KeyboardClaim::claim(w);
            auto* animation = new QPropertyAnimation(w, "opacity", w);
            animation->setDuration(180);
            animation->setEndValue(1.0);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            QObject::connect(animation, &QPropertyAnimation::finished, w, [w] {
                if (w) w->setOpacity(1);
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    });
    qCInfo(logDesktop) << "recording HUD down";
}

}  // namespace tessary

#include "moc_RecordingHUD.cpp"
