#pragma once

#include "app/QuitRules.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;
class QTimer;

namespace tessary {

class StudioModel;

// The application's quit rules. Every way out (closing the last main window, the Quit
// command, SIGTERM or SIGINT, the session ending) goes through requestQuit(), which waits
// while a recording runs or is being finished and while an export runs, so no movie, sidecar
// or export is ever cut short.
//
// GUI thread only. The signal handlers only write one byte into a socket pair; the GUI thread
// reads it through a QSocketNotifier and asks for the quit there.
class QuitController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whether an export of the open edit runs now.
        std::function<bool()> exporting = [] { return false; };
        // Ends the running export and removes its unfinished file; `done` runs on the GUI
        // thread when it has ended. Absent: the export is waited for.
        std::function<void(std::function<void()> done)> cancelExport;
        // Ends the process (QCoreApplication::quit by default).
        std::function<void()> quit;
    };
    explicit QuitController(Hooks hooks, QObject* parent = nullptr);
    ~QuitController() override;

    // The window content hands the studio over once it is shown; none until then.
    void setModel(StudioModel* model);
    StudioModel* model() const { return m_model; }

    // Watches every window's close: when none that counts is left, a quit is requested.
    void watchWindows();
    // Routes SIGTERM and SIGINT to requestQuit() while this controller lives.
    void handleSignals();
    // Routes the session's end to requestQuit().
    void handleSessionEnd();

    // Whether the updater may install now (its canInstall).
    bool mayInstall() const;
    // True from the first quit request until the process ends.
    bool quitting() const { return m_quitting; }

public slots:
    void requestQuit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void proceed();
    void windowClosed(QWindow* closing);
    void readSignal();

    Hooks m_hooks;
    QPointer<StudioModel> m_model;
    bool m_quitting = false;
    bool m_waiting = false;
    bool m_cancelAsked = false;
    QTimer* m_exportPoll = nullptr;
    QSocketNotifier* m_signalNotifier = nullptr;
};

}  // namespace tessary
