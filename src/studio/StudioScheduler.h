#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tessary {

// The studio model's clock and timers: every wait of the studio (countdown, warm-up polls,
// the capture grace, debounced settings writes, the level meter) goes through one of these, so
// tests can drive time by hand and the application runs on the GUI thread's event loop.
//
// Contract: now() is monotonic seconds (the host clock that stamps captured frames in the real
// scheduler). schedule() runs `work` once on the GUI thread after `delaySeconds`; a delay of 0
// runs it on the next turn of the event loop, after work already due. Work scheduled for the
// same time runs in the order it was scheduled. cancel() of a finished or unknown id does
// nothing. GUI thread only.
class StudioScheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~StudioScheduler() = default;
    virtual double now() const = 0;
    virtual TimerId schedule(double delaySeconds, std::function<void()> work) = 0;
    virtual void cancel(TimerId id) = 0;

    // The application's scheduler: Qt timers on the calling (GUI) thread, the monotonic host
    // clock. Pending work is dropped when it is destroyed.
    static std::unique_ptr<StudioScheduler> eventLoop();
};

}  // namespace tessary
