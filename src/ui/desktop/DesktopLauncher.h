#pragma once

#include "ui/desktop/DesktopPlacement.h"
#include "ui/desktop/LauncherState.h"

#include "platform/devices/ShareableContent.h"
#include "studio/DesktopTarget.h"
#include "studio/Library.h"
#include "studio/StudioModel.h"
#include "ui/studio/PreviewSource.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QScreen;
class QTimer;
class QWindow;

namespace tessary {

class DesktopPanel;
class DisplayPick;
class PointerState;
class ScreenCaptureService;
class X11StackingWatch;

// Desktop mode set up without the main window: the application's windows step aside and the
// recorder bar, the camera bubble, one pick overlay per screen and the start card take their
// place. The launcher owns those panels, hides and restores the windows, follows the pointer
// while a display or window is picked, and hands the chosen target to the studio model.
//
// The application makes one launcher over its studio model and connects the model's
// desktopLauncherRequested to open(). GUI thread only; the model must outlive it.
class DesktopLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the launcher")
    Q_PROPERTY(tessary::LauncherState* state READ state CONSTANT)
    Q_PROPERTY(tessary::StudioModel* studio READ studio CONSTANT)
    Q_PROPERTY(bool barOpen READ barOpen NOTIFY barOpenChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY cameraOnChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor WRITE setShowsCursor NOTIFY showsCursorChanged)
    Q_PROPERTY(QVariantList recentRecordings READ recentRecordings NOTIFY recentRecordingsChanged)

public:
    struct Services {
        StudioModel& model;
        QQmlEngine& engine;
        Library* library = nullptr;                     // the recent recordings; none offers none
        PreviewSource* preview = nullptr;               // the camera pictures of the bubble
        std::shared_ptr<ScreenCaptureService> screens;  // the window list; standard() when empty
        std::shared_ptr<PointerState> pointer;          // the pointer; standard() when empty
    };

    explicit DesktopLauncher(Services services, QObject* parent = nullptr);
    ~DesktopLauncher() override;

    LauncherState* state() { return &m_state; }
    StudioModel* studio() const { return m_model; }
    bool barOpen() const { return m_bar != nullptr; }
    bool animating() const { return m_animating; }
    bool cameraOn() const;
    bool showsCursor() const;
    void setShowsCursor(bool on);
    QVariantList recentRecordings() const;

    // Shows desktop mode's panels (when idle) and starts picking `pick` ("none", "display",
    // "window", "area").
    Q_INVOKABLE void open(const QString& pick);
    // Starts picking, or ends it with "none".
    Q_INVOKABLE void setPick(const QString& pick);
    void setPick(LauncherState::Pick pick);
    // Closes the panels; with showMain the windows come back and desktop mode is left.
    Q_INVOKABLE void close(bool showMain = true);
    // Records the current target (the start card's and the area editor's start).
    Q_INVOKABLE void startTarget();
    void start(const DesktopTarget& target);
    // The start card's "Choose again": asks the desktop's picker again, then picks anew.
    Q_INVOKABLE void chooseAgain();
    // Esc: ends picking, or closes the panels when nothing is picked.
    Q_INVOKABLE void escape();

    // The recorder bar's camera menu: a camera turns the desktop camera on with it; none turns
    // it off and keeps the chosen camera.
    Q_INVOKABLE void chooseCamera(const QString& id);
    Q_INVOKABLE void chooseNoCamera();
    // The recent-recordings popover: leave desktop mode, then open a recording or the library.
    Q_INVOKABLE void openRecording(const QString& path);
    Q_INVOKABLE void showAllRecordings();
    Q_INVOKABLE void wantRecording(const QString& path);

    // The pick overlay's area: a rectangle in the overlay's local space on `display`, whose
    // screen frame is `screen` (global). Clamped to the screen on every change.
    Q_INVOKABLE void setArea(const QRectF& local, qulonglong display, const QRectF& screen);
    Q_INVOKABLE void clearTarget();

    // The pointer at a global point over the display `display`: the target follows it while a
    // display or window is picked.
    void hover(Point global, std::uint32_t display);
    // Re-reads the window list (at most every 0.8 s unless forced).
    void refreshWindows(bool force);

    // The display id of a screen: the display server's id of the output of that name (or that
    // frame), else the main display's.
    std::uint32_t displayID(const QScreen* screen) const;
    const std::vector<DesktopPlacement::WindowInfo>& windowList() const { return m_windowList; }

    // The panels, for the application's tests.
    DesktopPanel* barPanel() const { return m_bar; }
    DesktopPanel* bubblePanel() const { return m_bubble; }
    DesktopPanel* cardPanel() const { return m_card; }
    const std::vector<DesktopPanel*>& overlayPanels() const { return m_overlays; }

signals:
    void barOpenChanged();
    void animatingChanged();
    void cameraOnChanged();
    void showsCursorChanged();
    void recentRecordingsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `cover`: the screen the panel covers whole, which a Wayland client can reach only by
    // filling it (the compositor places every other window where it likes).
    DesktopPanel* makePanel(const QString& file, const QVariantMap& properties, const Rect& frame, bool passThrough,
                            QScreen* cover = nullptr);
    void setAnimating(bool on);
    void setBar(DesktopPanel* bar);
    void updateBubble();
    void updateCard();
    // Shows the start card with `props` at `frame`, made or updated in place.
    void showCard(const QVariantMap& props, const Rect& frame);
    void pointerMoved();
    void pollPointer();
    // Shows the pick's overlays and card and follows the pointer.
    void showPick(LauncherState::Pick pick);
    // The pick once the displays were listed (or why they cannot be).
    void continuePick(LauncherState::Pick pick, bool listed);
    void closeOverlays();
    std::optional<Rect> targetRect(const DesktopTarget& target) const;
    QString targetTitle(const DesktopTarget& target) const;
    static std::vector<QWindow*> mainAppWindows();
    static std::vector<QWindow*> visibleAppWindows();
    void restore(std::vector<QWindow*> windows, bool fade);
    // What the launcher holds only while its bar is up: the camera bubble, the key filter and
    // the stacking watch.
    void takeDownBubbleAndKeyFilter();
    // On X11 and through XWayland, keeps the panels above every other window in the X server's
    // order (the bar on top), where a window that rises would take their clicks.
    void keepOnTop();

    QPointer<StudioModel> m_model;
    QQmlEngine& m_engine;
    QPointer<Library> m_library;
    QPointer<PreviewSource> m_preview;
    std::shared_ptr<ScreenCaptureService> m_screens;
    std::shared_ptr<PointerState> m_pointer;
    LauncherState m_state;

    DesktopPanel* m_bar = nullptr;
    DesktopPanel* m_bubble = nullptr;
    DesktopPanel* m_card = nullptr;
    std::vector<DesktopPanel*> m_overlays;
    std::unique_ptr<X11StackingWatch> m_stacking;
    std::vector<QPointer<QWindow>> m_hiddenWindows;
    bool m_keyFilter = false;
    QTimer* m_pointerTimer = nullptr;
    bool m_leftDown = false;
    std::vector<DesktopPlacement::WindowInfo> m_windowList;
    double m_windowListTime = 0;
    // What is picked among, where each display lies, and why nothing can be picked (the card
    // says it in place of a target).
    DisplayPick* m_displays = nullptr;
    bool m_animating = false;
    bool m_compositing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace tessary
