#pragma once

#include "platform/core/Geometry.h"
#include "studio/StudioModel.h"
#include "ui/studio/PreviewSource.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QQmlEngine;
class QScreen;
class QWindow;

namespace tessary {

class DesktopLauncher;
class DesktopPanel;
class X11StackingWatch;

// While a dual or desktop recording counts down, runs or is saved, the application's windows
// step aside and small panels take their place: the controls strip, the camera bubble, the
// countdown badge and, for an area, a frame that dims the rest of its screen. The HUD reacts to
// the studio model's recording state and preview switch only; the controls call the model.
// The strip takes the keyboard when it comes up, so the application's keys reach it.
//
// GUI thread only; the model must outlive it.
class RecordingHUD : public QObject {
    Q_OBJECT

public:
    struct Services {
        StudioModel& model;
        QQmlEngine& engine;
        PreviewSource* preview = nullptr;  // the camera pictures of the bubble
    };
    explicit RecordingHUD(Services services, QObject* parent = nullptr);
    ~RecordingHUD() override;

    bool isUp() const { return m_controls != nullptr; }
    // Brings the panels above every other window and gives the controls the keyboard: the
    // application started again while a take runs, by a person who lost its controls under
    // another window.
    void comeForward();
    DesktopPanel* controlsPanel() const { return m_controls; }
    DesktopPanel* bubblePanel() const { return m_bubble; }
    DesktopPanel* countdownPanel() const { return m_countdown; }
    DesktopPanel* areaFramePanel() const { return m_areaFrame; }

private:
    void update();
    void enter();
    void exit();
    void showCountdown(int number);
    void updateBubble(bool show);
    QScreen* recordedScreen() const;
    // `overlay`: natively on Wayland, on the compositor's overlay layer where it has one.
    DesktopPanel* makePanel(const QString& file, const QVariantMap& properties, const Rect& frame, bool passThrough,
                            bool overlay = false);
    void closePanel(DesktopPanel*& panel);
    // The panel that takes the application's keys (Ctrl+R, Ctrl+Q) while the windows are away.
    DesktopPanel* keyboardPanel() const;
    // On X11: the panels stay above every other window for the whole take.
    void keepOnTop();

    QPointer<StudioModel> m_model;
    QQmlEngine& m_engine;
    QPointer<PreviewSource> m_preview;
    DesktopPanel* m_controls = nullptr;
    DesktopPanel* m_bubble = nullptr;
    DesktopPanel* m_countdown = nullptr;
    DesktopPanel* m_areaFrame = nullptr;
    std::vector<QPointer<QWindow>> m_hiddenWindows;
    bool m_compositing = false;
    std::unique_ptr<X11StackingWatch> m_stacking;  // while up, on X11 only
};

}  // namespace tessary
