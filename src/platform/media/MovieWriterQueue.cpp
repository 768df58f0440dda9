/*
 * Passes queued media through a ring of reusable slots, while emptied sound vectors travel back
 * for reuse. A caller runs allocate() first, checks hasRoom(), then fills the slot push() returns;
 * takeInto() empties slots in the same order.
 */
#include "platform/media/MovieWriterQueue.h"

#include <algorithm>
#include <utility>

namespace tessary {

// A capacity below 1 becomes 1, or hasRoom() could never be true for that kind.
MovieWriterQueue::MovieWriterQueue(int videoCapacity, int audioCapacity)
    : m_videoCapacity(std::max(1, videoCapacity)), m_audioCapacity(std::max(1, audioCapacity)) {}

void MovieWriterQueue::allocate() {
    // Capacities of 8 and 256 make 265 slots.
    m_ring.grow(std::size_t(m_videoCapacity + m_audioCapacity + 1));
    // Every sound slot and the item being worked on may hold a vector at once.
    m_spareBytes.reserve(std::size_t(m_audioCapacity + 1));
}

bool MovieWriterQueue::hasRoom(MovieWriterItem::Kind kind) const {
    return kind == MovieWriterItem::Kind::video ? m_queuedVideo < m_videoCapacity : m_queuedAudio < m_audioCapacity;
}

MovieWriterItem& MovieWriterQueue::push(MovieWriterItem::Kind kind) {
    MovieWriterItem& slot = m_ring.pushBack();
    if (kind == MovieWriterItem::Kind::video) ++m_queuedVideo;
    if (kind == MovieWriterItem::Kind::audio) {
        ++m_queuedAudio;
        // A slot may still own a vector after clear(); replacing it would waste its memory.
        if (slot.bytes.capacity() == 0 && !m_spareBytes.empty()) {
            slot.bytes = std::move(m_spareBytes.back());
            m_spareBytes.pop_back();
        }
    }
    slot.kind = kind;
    return slot;
}

void MovieWriterQueue::takeInto(MovieWriterItem& item) {
    MovieWriterItem& slot = m_ring.front();
    item.kind = slot.kind;
    item.frame = std::move(slot.frame);
    item.planes = std::move(slot.planes);
    item.time = slot.time;
    item.track = slot.track;
    item.format = slot.format;
    item.frameCount = slot.frameCount;
    // This must precede the next assignment, which would otherwise discard the old buffer.
    if (item.bytes.capacity() > 0) m_spareBytes.push_back(std::move(item.bytes));
    // The slot is left with zero capacity, which tells push() to fetch a spare.
    item.bytes = std::exchange(slot.bytes, {});
    m_ring.popFront();
    if (item.kind == MovieWriterItem::Kind::video) --m_queuedVideo;
    if (item.kind == MovieWriterItem::Kind::audio) --m_queuedAudio;
}

void MovieWriterQueue::clear() {
    m_ring.clear();
    m_queuedVideo = m_queuedAudio = 0;
    m_ring.forEachSlot([](MovieWriterItem& item) {
        item.frame = {};
        item.planes = {};
    });
}

}  // namespace tessary
