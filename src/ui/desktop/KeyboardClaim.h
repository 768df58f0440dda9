#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace tessary {

// Gives a window shown or coming back on screen the keyboard, and makes sure it arrives.
//
// A window manager ignores the activation of a window it has not mapped yet, and when the
// panel that held the keyboard goes away the X server hands the focus to the root window, from
// where the window manager may move it again on its own schedule. So the window asks once it is
// shown, again each time it is exposed without the keyboard, and again whenever the focus lands
// on no window of the application, until the X server reports it focused (Qt's active state
// follows the server's focus events). The claim ends there, when the window hides, when another
// visible window of the application takes the keyboard, or after a few asks, so that it never
// fights a user who turned to another application.
//
// GUI thread; the claim lives as a child of the window.
class KeyboardClaim : public QObject {
    Q_OBJECT

public:
    // Starts a claim for the shown `window` (nothing when it already has the keyboard).
    static void claim(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardClaim(QWindow* window);
    void ask();
    void end();

    QPointer<QWindow> m_window;
    int m_asks = 0;
    bool m_ended = false;
};

}  // namespace tessary
