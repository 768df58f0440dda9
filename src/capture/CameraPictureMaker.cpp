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

CameraPictureMaker::Picture CameraPictureMaker::picture(const Frame& frame, const CameraLook& look, std::optional<Rect> shown) {
    Picture dropped;  // released after the lock
    std::lock_guard guard(m_lock);
    if (!frame) {
        if (m_handedOver || m_picture.frame) {
            ++m_generation;
            dropped = std::exchange(m_picture, Picture());
            m_handedOver = Frame();
            m_pending = false;
        }
        return {};
    }
    // A camera frame is identified by its memory: the source's buffer cannot be reused for a
    // new frame while this handle holds it.
    if (!frame.sharesMemoryWith(m_handedOver) || frame.data() != m_handedOver.data() || look != m_handedOverLook ||
        shown != m_handedOverShown) {
        dropped.frame = std::exchange(m_handedOver, frame);
        m_handedOverLook = look;
        m_handedOverShown = shown;
        m_pending = true;
        m_wake.notify_one();
    }
    return m_picture;
}

void CameraPictureMaker::reset() { picture(Frame(), CameraLook()); }

CameraPictureMaker::Picture CameraPictureMaker::make(const Frame& frame, const CameraLook& look, std::optional<Rect> shown,
                                                     FramePool& pool) {
    if (frame.isNull()) return {};
    const Rect part = (shown ? shown->intersection(frame.bounds()) : frame.bounds()).integral();
    Frame made = pool.acquire(frame.width(), frame.height());
    if (made.isNull() || part.isEmpty()) return {};
    // The look on the part only, with the whole frame as its region so that its blurs and
    // vignette are those of the whole picture. The gamma comes first, applied by the look as it
    // first reads each row: a separate pass would write the whole part and read it back.
    look.apply(frame.view(part), made.view(part), Rect(-part.x(), -part.y(), made.width(), made.height()),
               &CameraGamma::table());
    return {made, part};
}

void CameraPictureMaker::run() {
    setCurrentThreadName("app.tessary.render.camera");
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending; });
        if (m_stopping) return;
        const Frame frame = m_handedOver;
        const CameraLook look = m_handedOverLook;
        const std::optional<Rect> shown = m_handedOverShown;
        const std::uint64_t generation = m_generation;
        m_pending = false;
        lock.unlock();

        Picture made = make(frame, look, shown, *m_pool);

        lock.lock();
        if (generation == m_generation) std::swap(m_picture, made);
        // `made` (the previous picture, or a discarded one) is released here; the pool's lock is
        // a leaf, so releasing under ours cannot deadlock.
        made = Picture();
    }
}

}  // namespace tessary
