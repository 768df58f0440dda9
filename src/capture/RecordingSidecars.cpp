#include "capture/RecordingSidecars.h"

#include <utility>

namespace tessary {

RecordingSidecars::RecordingSidecars(std::optional<RecordingJournal> journal) : m_journal(std::move(journal)) {}

RecordingSidecars::~RecordingSidecars() { wait(); }

void RecordingSidecars::checkpoint(Entries entries) {
    if (!m_journal) return;
    {
        std::lock_guard guard(m_lock);
        if (m_pending) m_pending->append(std::move(entries));
        else m_pending = std::move(entries);
        if (m_scheduled) return;  // the append already queued takes these too
        m_scheduled = true;
    }
    if (!m_queue) m_queue = std::make_unique<SerialQueue>("app.tessary.sidecars");
    m_queue->async([this] { appendNext(); });
}

void RecordingSidecars::appendNext() {
    std::optional<Entries> entries;
    {
        std::lock_guard guard(m_lock);
        entries = std::exchange(m_pending, std::nullopt);
        m_scheduled = false;
    }
    if (!entries || m_journal->append(*entries)) return;
    // Not appended (a full disk; logged by the journal, once): kept in front of the next
    // checkpoint's entries, so the journal never has a gap.
    std::lock_guard guard(m_lock);
    if (m_pending) entries->append(std::move(*m_pending));
    m_pending = std::move(entries);
}

void RecordingSidecars::wait() {
    if (m_queue) m_queue->sync([] {});
}

void RecordingSidecars::removeJournal() {
    wait();
    if (m_journal) m_journal->remove();
}

}  // namespace tessary
