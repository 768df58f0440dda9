/*
 * Hands the newest frame between threads through a mutex-guarded slot and an eventfd. post()
 * writes to the descriptor only when no wake is outstanding; the notifier drains it, then
 * deliverPending() empties the slot and runs the callback.
 */
#include "capture/PreviewMailbox.h"

#include "capture/CaptureLog.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tessary {

PreviewMailbox::PreviewMailbox(Delivery deliver, QObject* parent) : QObject(parent), m_deliver(std::move(deliver)) {
    m_eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_eventFd < 0) {
        qCWarning(logCapture) << "preview mailbox: no event descriptor:" << std::strerror(errno);
        // With no descriptor, frames leave the box only through direct deliverPending() calls.
        return;
    }
    m_notifier = new QSocketNotifier(m_eventFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        // Drained before m_signalled is cleared: in the other order this read could swallow a
        // newer post's wake and strand its frame.
        while (read(m_eventFd, &count, sizeof count) < 0 && errno == EINTR) {}
        deliverPending();
    });
}

PreviewMailbox::~PreviewMailbox() {
    delete m_notifier;
    if (m_eventFd >= 0) close(m_eventFd);
}

void PreviewMailbox::post(Frame frame) {
    bool wake = false;
    {
        std::lock_guard guard(m_lock);
        if (m_latest) ++m_replaced;
        std::swap(m_latest, frame);
        // Three posts before one take cause one write and add 2 to m_replaced.
        wake = !std::exchange(m_signalled, true);
    }
    // `frame` now holds the replaced one and is released here, outside the lock.
    if (wake && m_eventFd >= 0) {
        const std::uint64_t one = 1;
        while (write(m_eventFd, &one, sizeof one) < 0 && errno == EINTR) {}
    }
}

std::int64_t PreviewMailbox::replacedCount() const {
    std::lock_guard guard(m_lock);
    return m_replaced;
}

void PreviewMailbox::deliverPending() {
    Frame frame;
    {
        std::lock_guard guard(m_lock);
        frame = std::move(m_latest);
        m_latest = Frame();
        m_signalled = false;
    }
    // Runs unlocked, so a slow callback does not block post().
    if (frame && m_deliver) m_deliver(frame);
}

}  // namespace tessary

#include "moc_PreviewMailbox.cpp"
