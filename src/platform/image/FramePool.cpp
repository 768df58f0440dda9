#include "platform/image/FramePool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace tessary {

struct FramePool::Buffer {
    void* memory = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// State shared between the pool and the deleters of the frames it handed out.
struct FramePool::Shared {
    // The idle buffers of one size, and how few of them the current round has left idle.
    struct Sized {
        std::vector<Buffer> idle;
        int alive = 0;                      // buffers of this size allocated and not yet freed
        std::size_t fewestIdle = SIZE_MAX;  // after each acquisition of this round
        int acquisitions = 0;               // in this round
    };

    std::mutex lock;  // guards every field below
    int maxIdlePerSize = 6;
    std::map<std::pair<int, int>, Sized> sizes;

    void release(Buffer b) {
        std::lock_guard guard(lock);
        Sized& s = sizes[{b.width, b.height}];
        if (int(s.idle.size()) < maxIdlePerSize) {
            s.idle.push_back(b);
            return;
        }
        --s.alive;
        std::free(b.memory);
    }
    // Takes an idle buffer of the size when there is one (else returns an empty one). At the
    // end of a round, frees the buffers that stayed idle all through it: the round did not
    // need them.
    Buffer take(int width, int height) {
        std::lock_guard guard(lock);
        Sized& s = sizes[{width, height}];
        Buffer b;
        if (!s.idle.empty()) {
            b = s.idle.back();
            s.idle.pop_back();
        }
        s.fewestIdle = std::min(s.fewestIdle, s.idle.size());
        if (++s.acquisitions == kIdleRound) {
            // The longest idle first: the list is taken from its back.
            const auto unneeded = s.idle.begin() + std::ptrdiff_t(s.fewestIdle);
            for (auto i = s.idle.begin(); i != unneeded; ++i) std::free(i->memory);
            s.alive -= int(s.fewestIdle);
            s.idle.erase(s.idle.begin(), unneeded);
            s.fewestIdle = SIZE_MAX;
            s.acquisitions = 0;
        }
        return b;
    }
    // A new buffer of the size, counted as alive; memory null when there is none to be had.
    Buffer allocate(int width, int height) {
        Buffer b{nullptr, width, height, alignedStride(width)};
        b.memory = std::aligned_alloc(Frame::rowAlignment, std::size_t(b.stride) * height);
        if (b.memory) {
            std::lock_guard guard(lock);
            ++sizes[{width, height}].alive;
        }
        return b;
    }
    void freeAll(Sized& s) {
        for (auto& b : s.idle) std::free(b.memory);
        s.alive -= int(s.idle.size());
        s.idle.clear();
    }
};

// Memory for the reference counts of the frames a pool hands out, kept for the next frames:
// every acquire needs one, and a frame per tick must not cost an allocation. The cache lives as
// long as the last frame that may give a block back.
struct FramePool::BlockCache {
    std::mutex lock;            // guards every field below
    std::size_t blockSize = 0;  // the size of the blocks kept (one kind of block per pool)
    std::vector<void*> free;

    BlockCache() { free.reserve(kKept); }
    ~BlockCache() {
        for (void* p : free) ::operator delete(p);
    }
    static constexpr std::size_t kKept = 64;
};

namespace {

template <class T>
struct CachedBlocks {
    using value_type = T;
    std::shared_ptr<FramePool::BlockCache> cache;

    explicit CachedBlocks(std::shared_ptr<FramePool::BlockCache> c) : cache(std::move(c)) {}
    template <class U>
    CachedBlocks(const CachedBlocks<U>& other) : cache(other.cache) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        {
            std::lock_guard guard(cache->lock);
            if (bytes == cache->blockSize && !cache->free.empty()) {
                void* p = cache->free.back();
                cache->free.pop_back();
                return static_cast<T*>(p);
            }
        }
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        {
            std::lock_guard guard(cache->lock);
            if (cache->blockSize == 0) cache->blockSize = bytes;
            if (bytes == cache->blockSize && cache->free.size() < FramePool::BlockCache::kKept) {
                cache->free.push_back(p);
                return;
            }
        }
        ::operator delete(p);
    }
    template <class U>
    friend bool operator==(const CachedBlocks& a, const CachedBlocks<U>& b) {
        return a.cache == b.cache;
    }
};

}  // namespace

std::shared_ptr<FramePool> FramePool::create(std::string name, int maxIdlePerSize) {
    return std::shared_ptr<FramePool>(new FramePool(std::move(name), maxIdlePerSize));
}

FramePool::FramePool(std::string name, int maxIdlePerSize)
    : m_name(std::move(name)), m_shared(std::make_shared<Shared>()), m_blocks(std::make_shared<BlockCache>()) {
    m_shared->maxIdlePerSize = std::max(1, maxIdlePerSize);
}

FramePool::~FramePool() { trim(); }

Frame FramePool::acquire(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Buffer b = m_shared->take(width, height);
    if (!b.memory) b = m_shared->allocate(width, height);
    if (!b.memory) return {};
    std::weak_ptr<Shared> weak = m_shared;
    std::shared_ptr<void> owner(
        b.memory,
        [weak, b](void*) {
            if (auto shared = weak.lock()) {
                shared->release(b);
            } else {
                std::free(b.memory);
            }
        },
        CachedBlocks<char>(m_blocks));
    return Frame::wrap(static_cast<std::uint8_t*>(b.memory), width, height, b.stride, std::move(owner));
}

void FramePool::reserve(Size size, int count) {
    const int width = int(size.width), height = int(size.height);
    if (width <= 0 || height <= 0) return;
    for (;;) {
        {
            std::lock_guard guard(m_shared->lock);
            const Shared::Sized& s = m_shared->sizes[{width, height}];
            if (s.alive >= count || int(s.idle.size()) >= m_shared->maxIdlePerSize) return;
        }
        // Allocated and touched outside the lock: touching is the slow part.
        const Buffer b = m_shared->allocate(width, height);
        if (!b.memory) return;
        std::memset(b.memory, 0, std::size_t(b.stride) * height);
        m_shared->release(b);
    }
}

int FramePool::allocatedCount() const {
    std::lock_guard guard(m_shared->lock);
    int n = 0;
    for (const auto& [size, s] : m_shared->sizes) n += s.alive;
    return n;
}

int FramePool::idleCount() const {
    std::lock_guard guard(m_shared->lock);
    int n = 0;
    for (const auto& [size, s] : m_shared->sizes) n += int(s.idle.size());
    return n;
}

void FramePool::trim() {
    std::lock_guard guard(m_shared->lock);
    for (auto& [size, s] : m_shared->sizes) m_shared->freeAll(s);
}

}  // namespace tessary
