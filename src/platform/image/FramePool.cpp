#include "platform/image/FramePool.h"

#include <cstdlib>
#include <map>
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
    std::mutex lock;  // guards every field below
    int maxIdlePerSize = 6;
    int alive = 0;  // buffers allocated and not yet freed
    std::map<std::pair<int, int>, std::vector<Buffer>> idle;

    void release(Buffer b) {
        std::lock_guard guard(lock);
        const std::pair<int, int> key{b.width, b.height};
        auto& list = idle[key];
        if (int(list.size()) < maxIdlePerSize) {
            list.push_back(b);
            return;
        }
        --alive;
        std::free(b.memory);
    }
    void freeAll(std::vector<Buffer>& list) {
        for (auto& b : list) std::free(b.memory);
        alive -= int(list.size());
        list.clear();
    }
};

std::shared_ptr<FramePool> FramePool::create(std::string name, int maxIdlePerSize) {
    return std::shared_ptr<FramePool>(new FramePool(std::move(name), maxIdlePerSize));
}

FramePool::FramePool(std::string name, int maxIdlePerSize)
    : m_name(std::move(name)), m_shared(std::make_shared<Shared>()) {
    m_shared->maxIdlePerSize = std::max(1, maxIdlePerSize);
}

FramePool::~FramePool() { trim(); }

Frame FramePool::acquire(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Buffer b;
    {
        std::lock_guard guard(m_shared->lock);
        const std::pair<int, int> key{width, height};
        auto& list = m_shared->idle[key];
        if (!list.empty()) {
            b = list.back();
            list.pop_back();
        }
    }
    if (!b.memory) {
        b.width = width;
        b.height = height;
        b.stride = alignedStride(width);
        b.memory = std::aligned_alloc(Frame::rowAlignment, std::size_t(b.stride) * height);
        if (!b.memory) return {};
        std::lock_guard guard(m_shared->lock);
        ++m_shared->alive;
    }
    std::weak_ptr<Shared> weak = m_shared;
    std::shared_ptr<void> owner(b.memory, [weak, b](void*) {
        if (auto shared = weak.lock()) {
            shared->release(b);
        } else {
            std::free(b.memory);
        }
    });
    return Frame::wrap(static_cast<std::uint8_t*>(b.memory), width, height, b.stride, std::move(owner));
}

int FramePool::allocatedCount() const {
    std::lock_guard guard(m_shared->lock);
    return m_shared->alive;
}

int FramePool::idleCount() const {
    std::lock_guard guard(m_shared->lock);
    int n = 0;
    for (const auto& [size, list] : m_shared->idle) n += int(list.size());
    return n;
}

void FramePool::trim() {
    std::lock_guard guard(m_shared->lock);
    for (auto& [size, list] : m_shared->idle) m_shared->freeAll(list);
}

} // namespace tessary
