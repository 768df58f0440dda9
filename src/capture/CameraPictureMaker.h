#pragma once

#include "layout/CameraLook.h"
#include "platform/image/Frame.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tessary {

class FramePool;

// Makes the live camera picture (the camera's gamma adjustment, then the camera look) from the
// newest camera frame on a thread of its own ("render.camera", label "app.tessary.render.camera"), so that a costly
// look never makes a render tick late or a recorded frame miss its time. The render thread
// hands over the newest frame and look each tick and takes the newest finished picture, which
// lags the camera by at most the time one picture takes.
//
// Threads: picture() and reset() on the render thread; the maker's own thread does the work.
// m_lock guards every field but m_pool and m_thread; it is held only to swap frame handles.
class CameraPictureMaker {
public:
    explicit CameraPictureMaker(std::shared_ptr<FramePool> pool);
    // Waits for the picture being made, then stops the thread.
    ~CameraPictureMaker();
    CameraPictureMaker(const CameraPictureMaker&) = delete;
    CameraPictureMaker& operator=(const CameraPictureMaker&) = delete;

    // Hands over `frame` with `look` unless that frame and look were handed over before, and
    // returns the newest finished picture: of an earlier frame while this one is being made,
    // nothing before the first picture is done. A null frame (no camera) drops every picture at
    // once, so nothing of a previous camera is shown again.
    Frame picture(const Frame& frame, const CameraLook& look);
    // Drops every frame and picture (the engine going idle).
    void reset();

private:
    void run();

    const std::shared_ptr<FramePool> m_pool;

    std::mutex m_lock;
    std::condition_variable m_wake;
    Frame m_handedOver;          // the newest frame handed over, with its look
    CameraLook m_handedOverLook;
    bool m_pending = false;      // m_handedOver is waiting to be made
    Frame m_picture;             // the newest finished picture
    std::uint64_t m_generation = 0;  // bumped by every drop; older work is not published
    bool m_stopping = false;

    std::thread m_thread;
};

} // namespace tessary
