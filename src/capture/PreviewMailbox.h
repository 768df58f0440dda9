#pragma once

#include "platform/image/Frame.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace tessary {

// Carries preview frames from the render thread to the GUI thread, newest only.
//
// post() leaves the frame in a one-frame box and, when the box was empty, wakes the GUI thread
// through an event descriptor; the GUI thread then takes whatever frame is newest and hands it
// to the delivery function. A frame the GUI thread has not taken yet is replaced (and returns
// to its pool) when the next one comes, so a slow or absent consumer never makes the render
// thread wait, queue frames or allocate: posting takes one short lock and at most one write().
//
// Create and destroy it on the GUI thread (the thread whose event loop delivers).
class PreviewMailbox : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void(const Frame&)>;

    // `deliver` runs on the GUI thread for each frame taken from the box.
    explicit PreviewMailbox(Delivery deliver, QObject* parent = nullptr);
    ~PreviewMailbox() override;

    // Any thread.
    void post(Frame frame);
    // Frames replaced before the GUI thread took them. Any thread.
    std::int64_t replacedCount() const;
    // Takes the newest frame and delivers it now, if there is one. GUI thread.
    void deliverPending();

private:
    Delivery m_deliver;
    int m_eventFd = -1;
    QSocketNotifier* m_notifier = nullptr;

    mutable std::mutex m_lock;  // guards m_latest, m_signalled, m_replaced
    Frame m_latest;
    bool m_signalled = false;  // the descriptor has been written since the box was last emptied
    std::int64_t m_replaced = 0;
};

}  // namespace tessary
