#pragma once

// Private to the media layer: the movie writer's append queue.

#include "platform/core/SlotRing.h"
#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary {

// One queued piece of work for the writer's thread. The PCM byte vectors are reused from one
// buffer to the next (see MovieWriterQueue).
struct MovieWriterItem {
    enum class Kind { video, audio, finish };
    Kind kind = Kind::video;
    Frame frame;
    YuvPicture planes;  // a video item's picture when it comes as decoded planes (frame null)
    MediaTime time;
    int track = 0;
    PcmFormat format;
    int frameCount = 0;
    std::vector<std::uint8_t> bytes;
};

// The items appended and not yet taken by the writer's thread, oldest first: room for
// `videoCapacity` frames and `audioCapacity` sound buffers (over all tracks), plus one slot for
// the finish item, so that finishing never waits for room.
//
// Sound buffers take their byte vectors from the spares of the buffers already encoded, so
// the vectors in use are as many as were ever waiting at once, not one per slot: a queue sized
// in seconds holds a thousand slots, and vectors left in them would keep a dozen megabytes
// that grow as the ring turns.
//
// Not synchronised: the movie writer's lock guards it, together with the writer's status that
// decides whether an append may wait for room.
class MovieWriterQueue {
public:
    MovieWriterQueue(int videoCapacity, int audioCapacity);

    // Makes the slots (when the writer starts; an idle writer holds none).
    void allocate();

    bool isEmpty() const { return m_ring.empty(); }
    int queuedVideo() const { return m_queuedVideo; }
    // Whether one more frame (or sound buffer) fits.
    bool hasRoom(MovieWriterItem::Kind kind) const;

    // The next free slot, counted as holding an item of `kind`; the caller fills it. A sound
    // slot gets a spare byte vector when there is one. There must be room (the finish item
    // always has its own).
    MovieWriterItem& push(MovieWriterItem::Kind kind);
    // Moves the oldest item into `item` and frees its slot; the byte vector `item` held goes
    // to the spares. The queue must not be empty.
    void takeInto(MovieWriterItem& item);
    // Drops every item, handing the frames back to their pools.
    void clear();

private:
    int m_videoCapacity;
    int m_audioCapacity;
    SlotRing<MovieWriterItem> m_ring;
    std::vector<std::vector<std::uint8_t>> m_spareBytes;  // room for every vector there can be
    int m_queuedVideo = 0;
    int m_queuedAudio = 0;
};

}  // namespace tessary
