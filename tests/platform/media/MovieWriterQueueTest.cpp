#include "platform/media/MovieWriterQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace tessary;

namespace {

// Appends sound buffer number `n` of `bytes` bytes the way the movie writer does: into the
// slot's vector, resized.
void pushSound(MovieWriterQueue& queue, int n, std::size_t bytes) {
    MovieWriterItem& slot = queue.push(MovieWriterItem::Kind::audio);
    slot.track = n % 2;
    slot.frameCount = n;
    slot.bytes.resize(bytes);
    std::memset(slot.bytes.data(), n & 0xff, bytes);
}

// Takes the oldest item and checks it is sound buffer `n` with all its bytes. Returns where
// its bytes live.
const std::uint8_t* takeSound(MovieWriterQueue& queue, MovieWriterItem& item, int n, std::size_t bytes) {
    queue.takeInto(item);
    EXPECT_EQ(item.kind, MovieWriterItem::Kind::audio);
    EXPECT_EQ(item.frameCount, n);
    EXPECT_EQ(item.track, n % 2);
    EXPECT_EQ(item.bytes.size(), bytes);
    for (std::uint8_t b : item.bytes)
        if (b != std::uint8_t(n & 0xff)) {
            ADD_FAILURE() << "buffer " << n << " holds another buffer's samples";
            break;
        }
    return item.bytes.data();
}

}  // namespace

// A recording's queue has room for a thousand sound buffers but the writer usually keeps up:
// the buffers must come out in order and whole, through a handful of vectors, not one per slot.
TEST(MovieWriterQueue, SoundAndFramesComeOutInOrderThroughAHandfulOfByteVectors) {
    MovieWriterQueue queue(8, 1024);
    queue.allocate();
    MovieWriterItem item;
    std::set<const std::uint8_t*> vectors;
    int n = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // A frame, a microphone buffer and a twice as large system-sound buffer, as recorded.
        queue.push(MovieWriterItem::Kind::video).time = MediaTime{frame, 30};
        pushSound(queue, n, 6400);
        pushSound(queue, n + 1, 12800);
        EXPECT_EQ(queue.queuedVideo(), 1);
        queue.takeInto(item);
        EXPECT_EQ(item.kind, MovieWriterItem::Kind::video);
        EXPECT_EQ(item.time, (MediaTime{frame, 30}));
        vectors.insert(takeSound(queue, item, n, 6400));
        vectors.insert(takeSound(queue, item, n + 1, 12800));
        n += 2;
        ASSERT_TRUE(queue.isEmpty());
    }
    EXPECT_LE(vectors.size(), 4u) << "sound buffers went through " << vectors.size() << " byte vectors";
}

// While the writer is behind, the waiting buffers each need a vector; once it has caught up,
// those vectors serve the next buffers and no more are made.
TEST(MovieWriterQueue, AfterABacklogTheSameByteVectorsServeTheNextBuffers) {
    MovieWriterQueue queue(8, 256);
    queue.allocate();
    MovieWriterItem item;
    constexpr std::size_t bytes = 6400;
    std::set<const std::uint8_t*> backlog;
    int n = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(queue.hasRoom(MovieWriterItem::Kind::audio));
            pushSound(queue, n + i, bytes);
        }
        for (int i = 0; i < 200; ++i) backlog.insert(takeSound(queue, item, n + i, bytes));
        n += 200;
    }
    EXPECT_LE(backlog.size(), 201u) << "each backlog made vectors of its own";
    for (int i = 0; i < 2000; ++i, ++n) {
        pushSound(queue, n, bytes);
        EXPECT_TRUE(backlog.count(takeSound(queue, item, n, bytes))) << "buffer " << n << " made a new vector";
    }
}
