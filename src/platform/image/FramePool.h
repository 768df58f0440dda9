#pragma once

#include "platform/image/Frame.h"

#include <memory>
#include <mutex>
#include <string>

namespace tessary {

// Hands out frames of one or more sizes and takes their memory back when the last handle of
// a frame goes, so per-frame code allocates only when a size is new or every buffer is in use.
// Never starves: when no idle buffer of the size is left it allocates another.
// Keeps at most `maxIdlePerSize` idle buffers of each size, and no more than a round of
// acquisitions (kIdleRound) needed: buffers that stayed idle through a whole round of a size
// are let go at its end, so the extra frames a moment's backlog held (a writer behind) do not
// stay resident for the rest of a recording. trim() releases every idle buffer (say when a
// canvas changes shape). Use one pool per purpose. Thread-safe. Frames may outlive the pool;
// their memory is then simply freed.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // Acquisitions of one size in a round: three seconds of frames at 30 a second.
    static constexpr int kIdleRound = 90;

    static std::shared_ptr<FramePool> create(std::string name, int maxIdlePerSize = 6);
    ~FramePool();

    // A frame whose contents are undefined (the last user's pixels); clear it if needed.
    Frame acquire(int width, int height);
    Frame acquire(Size size) { return acquire(int(size.width), int(size.height)); }

    // Allocates buffers of the size until `count` of them are alive (idle or in use), at most
    // the idle limit, and touches their memory: a buffer's first frame otherwise pays for its
    // pages being mapped in, which a caller with time in hand can pay ahead.
    void reserve(Size size, int count);

    const std::string& name() const { return m_name; }
    int allocatedCount() const;  // buffers ever allocated and still alive (idle or in use)
    int idleCount() const;
    void trim();  // releases every idle buffer

    struct BlockCache;  // implementation detail: reference-count memory kept for reuse

private:
    struct Buffer;
    struct Shared;
    FramePool(std::string name, int maxIdlePerSize);

    std::string m_name;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<BlockCache> m_blocks;
};

}  // namespace tessary
