#pragma once

#include "platform/core/Geometry.h"

#include <QQuickWindow>
#include <QRegion>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickRenderControl;

namespace tessary {

class OverlayPresenter;

// A floating panel of the desktop launcher or the recording HUD: a frameless, always-on-top
// window that the window manager leaves alone (placed exactly where asked, never decorated,
// never in a task list), see-through, showing one QML view of the desktop module.
//
// Our own panels are kept out of recordings by the screen capture, which repaints every window
// of this process from what lies beneath it.
//
// A panel is shown without taking the keyboard; a press on it takes it (and the recording
// HUD's strip asks for it when it comes up), so the application's keys (Esc, Ctrl+R, Ctrl+Q)
// reach it while the main window is hidden. The window manager
// never focuses these windows itself (it leaves them alone); through XWayland the compositor
// gives them the keyboard only for a click, which they then hold (see PanelKeyboard).
//
// Without a compositing manager see-through windows are drawn black where they are clear, so a
// panel whose view reports `maskRects` (a list of rects in the view's coordinates) is shaped to
// those parts instead: outlines, handles and labels show and the rest of the window is not
// there at all (nor takes the pointer). With a compositing manager the window keeps its whole
// shape and only its input is limited to those parts (an X input shape; on Wayland the
// surface's input region), so clicks where the panel draws nothing reach the windows beneath.
// A view that dims a whole screen reports `inputRects` for where it takes the pointer instead;
// natively on Wayland it takes it everywhere, so that no drag on it moves it (see updateMask()).
// A view that reports `panelSize` is given a window of that size (empty: its frame's), its
// bottom middle where the frame's is: natively on Wayland a window takes every click within its
// bounds, so there a panel may hold what it draws and no more.
// A pass-through panel takes no input anywhere (on Wayland, where Qt 6.4 does not honour
// Qt::WindowTransparentForInput, through an input region that holds nothing).
//
// Natively on Wayland a panel can instead lie on the compositor's overlay layer (onOverlay()),
// above every window and exactly where asked; it is then never shown as a window of its own.
//
// GUI thread.
class DesktopPanel : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool masked READ masked CONSTANT)

public:
    // Creates the view `file` of the desktop module with `properties` and sizes it to the
    // panel. `passThrough` panels let every pointer event through to what lies beneath.
    DesktopPanel(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame, bool passThrough,
                 bool compositing);
    // The panel on the compositor's overlay layer; null where the compositor has none or its
    // scene cannot be drawn off screen.
    static DesktopPanel* onOverlay(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame,
                                   bool passThrough);
    ~DesktopPanel() override;

    bool isOverlay() const { return m_overlay != nullptr; }
    QQuickItem* view() const { return m_view; }
    // True when the panel is shaped to its view's maskRects (no compositing manager).
    bool masked() const { return m_masked; }
    void setFrame(const Rect& frame);
    void setPassThrough(bool on);
    // Shows the panel on top of the other windows without activating it.
    void showOnTop();
    // Natively on Wayland, where a client cannot raise its window: hides the panel and shows it
    // again, so that the compositor maps it anew on top of the others.
    void mapAnew();
    // Calls `done` once the window server shows the panel as it is now (a frame drawn since,
    // and shown where the server paces frames), and has handled what the application's other
    // windows asked before (one hidden is gone). Never where the panel is not shown.
    void whenPresented(std::function<void()> done);
    // The window shape last applied (empty: no shape, the whole window).
    QRegion appliedMask() const { return m_mask; }
    // Where the panel takes the pointer, in its own coordinates, when that is less than the
    // whole window (empty: nowhere or, when not limited, everywhere; see inputLimited()).
    QRegion inputRegion() const { return m_input; }
    bool inputLimited() const { return m_inputLimited; }

    // The compositing-manager test, made once per process run of the launcher and HUD.
    static bool compositingAvailable();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void updateMask();
    void fitToView();

private:
    // Hands m_input to the display server: Qt's Wayland plugin makes a window's mask its
    // surface's input region (and nothing else); on X11 it is the window's input shape.
    void applyInput();
    DesktopPanel(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame, bool passThrough,
                 bool compositing, QQuickRenderControl* control);

    QQuickItem* m_view = nullptr;
    bool m_masked = false;
    bool m_passThrough = false;
    bool m_inputLimited = false;
    bool m_wayland = false;
    QRegion m_mask;
    QRegion m_input;
    QSize m_frameSize;
    QQuickRenderControl* m_renderControl = nullptr;  // outlives the window: deleted after it
    std::unique_ptr<OverlayPresenter> m_overlay;
};

}  // namespace tessary
