/*
 * Draws a Qt Quick scene off screen, hands each picture to a Wayland overlay and sends the
 * overlay's pointer input back to the window as Qt events. A change marks the scene dirty and
 * books one drawing for the next turn of the event loop; while the overlay is not ready the mark
 * stays, and its wish for a picture starts the drawing instead. The picture comes from an OpenGL
 * framebuffer or, with the software scene graph, from an image. Callbacks wait for a drawing, then
 * for the report that it was presented. Without an overlay from start(), nothing is drawn.
 */
#include "ui/desktop/OverlayPresenter.h"

#include "ui/desktop/DesktopLog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <utility>

namespace tessary {

OverlayPresenter::OverlayPresenter(QQuickWindow& window, QQuickRenderControl& control)
    : m_window(window), m_control(control) {
    m_clock.start();
}

OverlayPresenter::~OverlayPresenter() {
    m_overlay.reset();
    // The window outlives its targets here: it must not draw into them any more.
    m_window.setRenderTarget(QQuickRenderTarget());
    if (m_initialized) {
        // The framebuffer belongs to the scene graph's context: released while it is current.
        if (m_fbo) {
            makeContextCurrent();
            m_fbo.reset();
        }
        m_control.invalidate();
    }
}

bool OverlayPresenter::start() {
    // The screen under the window's centre decides, so a window reaching over two screens goes to
    // the one holding its middle; with the centre on no screen, the window's own is taken.
    QScreen* screen = QGuiApplication::screenAt(m_window.geometry().center());
    if (!screen) screen = m_window.screen();
    if (screen) m_window.setScreen(screen);
    m_overlay = WaylandOverlay::open(screen ? screen->name() : QString());
    if (!m_overlay) return false;
    const auto api = m_window.rendererInterface()->graphicsApi();
    m_software = api == QSGRendererInterface::Software;
    if (api != QSGRendererInterface::OpenGL && !m_software) {
        qCInfo(logDesktop) << "the overlay draws with OpenGL or in software only, not with" << int(api);
        m_overlay.reset();
        return false;
    }
    // The software scene graph draws into a picture of ours and needs nothing made first.
    if (!m_software && !m_control.initialize()) {
        qCInfo(logDesktop) << "the scene graph of an overlay could not be made";
        m_overlay.reset();
        return false;
    }
    m_initialized = true;

    // Connected only after every step that can fail, so a failed start() leaves no connection
    // behind.
    connect(&m_control, &QQuickRenderControl::renderRequested, this, &OverlayPresenter::requestPicture);
    connect(&m_control, &QQuickRenderControl::sceneChanged, this, &OverlayPresenter::requestPicture);
    for (auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&m_window, changed, this, [this] {
            place();
            requestPicture();
        });
    // m_dirty begins true, so the first wish draws the first picture even if no change was
    // reported; later ones catch up on changes made while the overlay was not ready.
    connect(m_overlay.get(), &WaylandOverlay::pictureWanted, this, [this] {
        if (m_dirty) requestPicture();
    });
    // The list is emptied before the calls, so each callback runs once and one that asks for
    // another picture cannot disturb the loop.
    connect(m_overlay.get(), &WaylandOverlay::presented, this, [this] {
        for (auto& done : std::exchange(m_inFlight, {})) done();
    });
    connect(m_overlay.get(), &WaylandOverlay::pointer, this, &OverlayPresenter::forwardPointer);
    connect(m_overlay.get(), &WaylandOverlay::wheel, this, &OverlayPresenter::forwardWheel);
    connect(m_overlay.get(), &WaylandOverlay::closed, this,
            [] { qCWarning(logDesktop) << "the compositor took an overlay away"; });
    place();
    return true;
}

void OverlayPresenter::setInputRegion(const std::optional<QRegion>& region) {
    if (!m_overlay) return;
    m_overlay->setInputRegion(region);
    requestPicture();  // the region goes with the next picture
}

bool OverlayPresenter::makeContextCurrent() {
    auto* context = static_cast<QOpenGLContext*>(
        m_window.rendererInterface()->getResource(&m_window, QSGRendererInterface::OpenGLContextResource));
    // Uses the surface the context was last made current with; a context without one counts as
    // failure.
    return context && context->surface() && context->makeCurrent(context->surface());
}

// Rounded to the nearest whole number, at least 1: a ratio of 1.5 gives 2, 1.25 gives 1. place()
// and render() both use it, so the picture's size and the scale told to the overlay agree.
int OverlayPresenter::scale() const { return std::max(1, int(std::lround(m_window.devicePixelRatio()))); }

void OverlayPresenter::place() {
    if (!m_overlay) return;
    QScreen* screen = m_window.screen();
    const QRect frame = m_window.geometry();
    // The overlay is placed relative to its screen, while the window's geometry is global: on a
    // screen starting at (1920, 0), a window at (2020, 50) goes to (100, 50).
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    m_overlay->place(frame.translated(-origin), scale());
}

void OverlayPresenter::requestPicture() {
    // Marked before the early return, so a request that cannot be served now is not lost.
    m_dirty = true;
    if (m_scheduled || !m_overlay || !m_overlay->readyForPicture()) return;
    // Drawn on the next turn: the changes of this one (a few items at once) make one picture.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so that a change signalled while drawing can book another turn.
        m_scheduled = false;
        render();
    });
}

bool OverlayPresenter::ensureTarget(QSize pixels, qreal ratio) {
    if (m_software) {
        // The software scene graph repaints only what changed: the picture is kept between frames.
        if (m_picture.size() != pixels) {
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            // The target refers to m_picture itself, so that image must stay in place for as long
            // as the window draws into it.
            m_window.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&m_picture));
        }
        return true;
    }
    if (m_fbo && m_fbo->size() == pixels) return true;
    // Both freeing the old framebuffer and making the new one need the context current, so this
    // comes before either.
    if (!makeContextCurrent()) return false;
    m_fbo.reset();
    m_fbo = std::make_unique<QOpenGLFramebufferObject>(pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!m_fbo->isValid()) {
        m_fbo.reset();
        return false;
    }
    QQuickRenderTarget target = QQuickRenderTarget::fromOpenGLTexture(m_fbo->texture(), pixels);
    target.setDevicePixelRatio(ratio);
    m_window.setRenderTarget(target);
    return true;
}

void OverlayPresenter::render() {
    // Checked again because the overlay may have stopped being ready since the drawing was booked.
    if (!m_overlay || !m_overlay->readyForPicture() || !m_dirty) return;
    const int ratio = scale();
    const QSize pixels = m_window.size() * ratio;
    if (pixels.isEmpty()) return;
    // Cleared only once there is a size to draw, and before the drawing, so changes signalled
    // meanwhile count for the next picture.
    m_dirty = false;
    if (!ensureTarget(pixels, ratio)) {
        qCWarning(logDesktop) << "no framebuffer for an overlay of" << pixels;
        return;
    }
    // The order matters: polishing settles the items' layout, sync copies their state to the scene
    // graph, and the picture is complete only after endFrame().
    m_control.polishItems();
    m_control.beginFrame();
    m_control.sync();
    m_control.render();
    m_control.endFrame();
    m_overlay->present(m_fbo ? m_fbo->toImage() : m_picture);
    // Appended, not replaced: callbacks of an earlier picture not yet reported as presented stay
    // and are called with these.
    for (auto& done : m_waiting) m_inFlight.push_back(std::move(done));
    m_waiting.clear();
}

void OverlayPresenter::whenPresented(std::function<void()> done) {
    // Queued before the request, which marks the scene dirty, so a picture is drawn for the
    // callback even if nothing changed.
    m_waiting.push_back(std::move(done));
    requestPicture();
}

void OverlayPresenter::forwardPointer(WaylandOverlay::PointerEvent event, QPointF position, Qt::MouseButton button,
                                      Qt::MouseButtons buttons) {
    // Overlay positions are taken as the window's own, so its corner is added: (10, 20) in a
    // window at (1920, 0) is (1930, 20) globally.
    const QPointF global = position + m_window.geometry().topLeft();
    switch (event) {
    case WaylandOverlay::PointerEvent::enter: {
        QEnterEvent enter(position, position, global);
        QCoreApplication::sendEvent(&m_window, &enter);
        // Goes on as a move too, so items under the pointer learn its position at once.
        [[fallthrough]];
    }
    case WaylandOverlay::PointerEvent::move: {
        QMouseEvent move(QEvent::MouseMove, position, position, global, Qt::NoButton, buttons,
                         QGuiApplication::keyboardModifiers());
        move.setTimestamp(quint64(m_clock.elapsed()));
        QCoreApplication::sendEvent(&m_window, &move);
        return;
    }
    case WaylandOverlay::PointerEvent::leave: {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&m_window, &leave);
        return;
    }
    case WaylandOverlay::PointerEvent::press:
    case WaylandOverlay::PointerEvent::release: {
        const auto type = event == WaylandOverlay::PointerEvent::press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
        QMouseEvent press(type, position, position, global, button, buttons, QGuiApplication::keyboardModifiers());
        // Milliseconds since the presenter was made, the same clock as for moves, so receivers can
        // measure between events: presses at 1200 and 1350 are 150 ms apart.
        press.setTimestamp(quint64(m_clock.elapsed()));
        QCoreApplication::sendEvent(&m_window, &press);
        return;
    }
    }
}

void OverlayPresenter::forwardWheel(QPointF position, QPoint angleDelta) {
    // The pixel delta stays null, which leaves the angle as the only measure of the scrolling.
    QWheelEvent wheel(position, position + m_window.geometry().topLeft(), QPoint(), angleDelta, Qt::NoButton,
                      QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&m_window, &wheel);
}

}  // namespace tessary

#include "moc_OverlayPresenter.cpp"
