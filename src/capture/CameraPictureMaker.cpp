#include "capture/CameraPictureMaker.h"

#include "capture/CameraGamma.h"
#include "platform/core/ThreadName.h"
#include "platform/image/FramePool.h"

#include <utility>

namespace tessary {

CameraPictureMaker::CameraPictureMaker(std::shared_ptr<FramePool> pool) : m_pool(std::move(pool)) {
    m_thread = std::thread([this] { run(); });
}

CameraPictureMaker::~CameraPictureMaker() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

Frame CameraPictureMaker::picture(const Frame& frame, const CameraLook& look) {
    Frame dropped;  // released after the lock
    std::lock_guard guard(m_lock);
    if (!frame) {
        if (m_handedOver || m_picture) {
            ++m_generation;
            dropped = std::exchange(m_picture, Frame());
            m_handedOver = Frame();
            m_pending = false;
        }
        return {};
    }
    // A camera frame is identified by its memory: the source's buffer cannot be reused for a
    // new frame while this handle holds it.
    if (!frame.sharesMemoryWith(m_handedOver) || frame.data() != m_handedOver.data() || look != m_handedOverLook) {
        dropped = std::exchange(m_handedOver, frame);
        m_handedOverLook = look;
        m_pending = true;
        m_wake.notify_one();
    }
    return m_picture;
}

void CameraPictureMaker::reset() { picture(Frame(), CameraLook()); }

void CameraPictureMaker::run() {
    setCurrentThreadName("app.tessary.render.camera");
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending; });
        if (m_stopping) return;
        const Frame frame = m_handedOver;
        const CameraLook look = m_handedOverLook;
        const std::uint64_t generation = m_generation;
        m_pending = false;
        lock.unlock();

        Frame made = CameraGamma::applied(frame, *m_pool);
        if (!look.isNeutral()) made = look.apply(made, made.bounds(), *m_pool);

        lock.lock();
        if (generation == m_generation) std::swap(m_picture, made);
        // `made` (the previous picture, or a discarded one) is released here; the pool's lock is
        // a leaf, so releasing under ours cannot deadlock.
        made = Frame();
    }
}

} // namespace tessary
