#include "platform/media/MovieWriterQueue.h"

#include <algorithm>
#include <utility>

namespace tessary {

MovieWriterQueue::MovieWriterQueue(int videoCapacity, int audioCapacity)
    : m_videoCapacity(std::max(1, videoCapacity)), m_audioCapacity(std::max(1, audioCapacity)) {}

void MovieWriterQueue::allocate() {
    m_ring.grow(std::size_t(m_videoCapacity + m_audioCapacity + 1));
}

bool MovieWriterQueue::hasRoom(MovieWriterItem::Kind kind) const {
    return kind == MovieWriterItem::Kind::video ? m_queuedVideo < m_videoCapacity : m_queuedAudio < m_audioCapacity;
}

MovieWriterItem& MovieWriterQueue::push(MovieWriterItem::Kind kind) {
    MovieWriterItem& slot = m_ring.pushBack();
    if (kind == MovieWriterItem::Kind::video) ++m_queuedVideo;
    if (kind == MovieWriterItem::Kind::audio) ++m_queuedAudio;
    slot.kind = kind;
    return slot;
}

void MovieWriterQueue::takeInto(MovieWriterItem& item) {
    MovieWriterItem& slot = m_ring.front();
    item.kind = slot.kind;
    item.frame = std::move(slot.frame);
    item.time = slot.time;
    item.track = slot.track;
    item.format = slot.format;
    item.frameCount = slot.frameCount;
    std::swap(item.bytes, slot.bytes);
    m_ring.popFront();
    if (item.kind == MovieWriterItem::Kind::video) --m_queuedVideo;
    if (item.kind == MovieWriterItem::Kind::audio) --m_queuedAudio;
}

void MovieWriterQueue::clear() {
    m_ring.clear();
    m_queuedVideo = m_queuedAudio = 0;
    m_ring.forEachSlot([](MovieWriterItem& item) { item.frame = {}; });
}

} // namespace tessary
