#pragma once

#include "layout/CameraLook.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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

    // A finished picture and the part of it that was made (frame pixels, whole pixels): only
    // there does it hold the camera's picture; elsewhere its memory holds whatever an earlier
    // picture left.
    struct Picture {
        Frame frame;
        Rect made;
    };

    // Hands over `frame` with `look` and `shown` unless those were handed over before, and
    // returns the newest finished picture: of an earlier frame while this one is being made,
    // nothing before the first picture is done. A null frame (no camera) drops every picture at
    // once, so nothing of a previous camera is shown again. `shown`, in frame pixels, is the
    // part the canvas draws (Compositor::shownCameraPart); nothing means all of it.
    Picture picture(const Frame& frame, const CameraLook& look, std::optional<Rect> shown = std::nullopt);

    // The picture of `frame` inside `shown` (clipped to the frame; nothing means all of it):
    // the camera's gamma, then the look, placed as on the whole frame (its region is the whole
    // frame). Only that part is made; the rest of the returned frame is left as the pool had
    // it. What the maker's thread does for each frame.
    static Picture make(const Frame& frame, const CameraLook& look, std::optional<Rect> shown, FramePool& pool);
    // The margin around the shown part of a camera picture this large that the look's blurs
    // read: they reach further on larger pictures.
    static double lookMargin(Size picture) { return 16 + 0.02 * picture.height; }

    // Drops every frame and picture (the engine going idle).
    void reset();

private:
    void run();

    const std::shared_ptr<FramePool> m_pool;

    std::mutex m_lock;
    std::condition_variable m_wake;
    Frame m_handedOver;  // the newest frame handed over, with its look
    CameraLook m_handedOverLook;
    std::optional<Rect> m_handedOverShown;
    bool m_pending = false;          // m_handedOver is waiting to be made
    Picture m_picture;               // the newest finished picture
    std::uint64_t m_generation = 0;  // bumped by every drop; older work is not published
    bool m_stopping = false;

    std::thread m_thread;
};

}  // namespace tessary
