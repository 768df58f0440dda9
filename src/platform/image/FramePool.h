#pragma once

#include "platform/image/Frame.h"

#include <memory>
#include <mutex>
#include <string>

namespace tessary {

// Hands out frames of one or more sizes and takes their memory back when the last handle of
// a frame goes, so per-frame code allocates only when a size is new or every buffer is in use.
// Never starves: when no idle buffer of the size is left it allocates another.
// Keeps at most `maxIdlePerSize` idle buffers of each size; trim() releases the idle ones (say
// when a canvas changes shape). Use one pool per purpose. Thread-safe. Frames may outlive the pool; their memory is then simply freed.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    static std::shared_ptr<FramePool> create(std::string name, int maxIdlePerSize = 6);
    ~FramePool();

    // A frame whose contents are undefined (the last user's pixels); clear it if needed.
    Frame acquire(int width, int height);
    Frame acquire(Size size) { return acquire(int(size.width), int(size.height)); }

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

} // namespace tessary
