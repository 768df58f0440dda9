#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace tessary {

// A surface on the Wayland compositor's overlay layer (the wlroots layer shell, which sway, KDE
// and other wlroots desktops offer): it lies above every window for as long as it is shown and
// is placed exactly where asked on one output, which a client's ordinary window can never be.
//
// It speaks to the compositor over a connection of its own, so that the toolkit's windows and
// this surface stay apart (the toolkit gives every surface of its own a window role). The
// pictures are handed over in shared memory; what the pointer does on the surface comes back
// as signals, positions in the surface's own coordinates. The surface never takes the keyboard.
//
// GUI thread (the connection is read through the event loop).
class WaylandOverlay : public QObject {
    Q_OBJECT

public:
    ~WaylandOverlay() override;

    // Whether the session's compositor offers an overlay layer (asked once per process).
    static bool available();
    // A surface on the output named `output` (the compositor's name, "HEADLESS-1", "DP-2"; on
    // another output when none has that name), or null when the compositor offers no overlay
    // layer or cannot be reached.
    static std::unique_ptr<WaylandOverlay> open(const QString& output);

    // Places the surface at `frame`, in the output's logical coordinates, its pictures drawn
    // at `scale` pixels per unit.
    void place(const QRect& frame, int scale);
    // Where the surface takes the pointer, in its own coordinates (none: everywhere; empty:
    // nowhere). Takes effect with the next picture.
    void setInputRegion(const std::optional<QRegion>& region);
    // True when a picture handed over now would be shown on the next refresh: the compositor
    // has configured the surface and shown the last one.
    bool readyForPicture() const;
    // Shows `picture` (premultiplied ARGB, the frame's size times the scale).
    void present(const QImage& picture);

    enum class PointerEvent { enter, move, leave, press, release };

signals:
    // The compositor has shown the last picture handed over.
    void presented();
    // The surface can take a new picture (see readyForPicture()).
    void pictureWanted();
    void pointer(tessary::WaylandOverlay::PointerEvent event, QPointF position, Qt::MouseButton button,
                 Qt::MouseButtons buttons);
    void wheel(QPointF position, QPoint angleDelta);
    // The compositor took the surface away (its output went) or the connection ended.
    void closed();

private:
    struct Connection;
    explicit WaylandOverlay(std::unique_ptr<Connection> connection);
    // A connection that has the compositor's globals and its overlay layer, or null.
    static std::unique_ptr<Connection> connectToCompositor();
    void readEvents();
    void flush();

    std::unique_ptr<Connection> m_c;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace tessary
