#pragma once

#include "platform/desktop/WaylandOverlay.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QOpenGLFramebufferObject;
class QQuickRenderControl;
class QQuickWindow;

namespace tessary {

// Shows a Qt Quick window on the compositor's overlay layer instead of as a window of its own:
// the window is made on a render control, its scene is drawn off screen whenever it changes
// (no faster than the compositor shows pictures) and handed to a WaylandOverlay placed where the
// window's geometry says; the pointer on the overlay goes to the window as it would to a shown
// one.
//
// GUI thread; the window and its render control must outlive the presenter.
class OverlayPresenter : public QObject {
    Q_OBJECT

public:
    OverlayPresenter(QQuickWindow& window, QQuickRenderControl& control);
    ~OverlayPresenter() override;

    // Opens the overlay on the window's screen and readies the scene graph; false when either
    // cannot be had (the window is then left as it was).
    bool start();
    // Where the overlay takes the pointer (none: everywhere; empty: nowhere).
    void setInputRegion(const std::optional<QRegion>& region);
    // Calls `done` once the compositor has shown a picture of the scene as it is now.
    void whenPresented(std::function<void()> done);

private:
    void place();
    void requestPicture();
    void render();
    void forwardPointer(WaylandOverlay::PointerEvent event, QPointF position, Qt::MouseButton button,
                        Qt::MouseButtons buttons);
    void forwardWheel(QPointF position, QPoint angleDelta);
    bool ensureTarget(QSize pixels, qreal ratio);
    // The scene graph's OpenGL context made current (false without one).
    bool makeContextCurrent();
    // Pixels per unit of the window's screen, whole (the compositor scales surfaces so).
    int scale() const;

    QQuickWindow& m_window;
    QQuickRenderControl& m_control;
    std::unique_ptr<WaylandOverlay> m_overlay;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;  // with the OpenGL scene graph
    QImage m_picture;                                 // with the software one
    bool m_initialized = false;
    bool m_software = false;  // the software scene graph, not OpenGL
    bool m_dirty = true;
    bool m_scheduled = false;
    std::vector<std::function<void()>> m_waiting;   // for the next picture
    std::vector<std::function<void()>> m_inFlight;  // for the picture handed over
    QElapsedTimer m_clock;                          // event times
};

}  // namespace tessary
