#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tessary {

namespace x11 {
class Connection;
}

// Keeps a few windows above every other top-level window in the X server's stacking order, for
// as long as the watch lives. A window manager (or Xwayland's compositor) raises a window it
// gives the focus; override-redirect windows, which no manager stacks, would then lie under it,
// and through Xwayland the X server hands the pointer to the window on top in its own order,
// whatever is shown: a click on a covered window goes to the one above.
//
// On every restack, map or circulation of another top-level window the kept windows are raised
// again, in their order (the last one on top). GUI thread only (events come through the event
// loop on a connection of the watch's own).
class X11StackingWatch : public QObject {
    Q_OBJECT

public:
    // Nothing when the X server cannot be reached.
    static std::unique_ptr<X11StackingWatch> open(QObject* parent = nullptr);
    ~X11StackingWatch() override;

    // The windows kept on top, bottom to top, raised at once.
    void keepOnTop(std::vector<std::uint32_t> windows);
    // How often the kept windows were raised after another window rose.
    int raises() const { return m_raises; }

private:
    explicit X11StackingWatch(std::unique_ptr<x11::Connection> connection, QObject* parent);
    void readEvents();
    void raise();

    std::unique_ptr<x11::Connection> m_x;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<std::uint32_t> m_windows;
    int m_raises = 0;
};

}  // namespace tessary
