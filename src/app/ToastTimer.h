#pragma once

#include "studio/StudioModel.h"

#include <optional>

namespace tessary {

class StudioScheduler;

// The life of the window's one notice: each notice gets 3 seconds from its own arrival, a new
// notice (a new id) replaces the shown one and starts its own 3 seconds, an identical notice
// changes nothing, and a notice cleared early cancels the wait. When the wait runs out the
// notice is cleared, unless it was replaced meanwhile.
class ToastTimer {
public:
    static constexpr double kShownSeconds = 3.0;

    // `clear` is called with the id whose time is up.
    ToastTimer(StudioScheduler& scheduler, std::function<void(const Uuid&)> clear);
    ~ToastTimer();
    ToastTimer(const ToastTimer&) = delete;
    ToastTimer& operator=(const ToastTimer&) = delete;

    // The studio's notice changed (to this one, or to none).
    void shown(const std::optional<StudioModel::Toast>& toast);

private:
    StudioScheduler& m_scheduler;
    std::function<void(const Uuid&)> m_clear;
    std::optional<StudioModel::Toast> m_current;
    std::optional<std::uint64_t> m_timer;
};

}  // namespace tessary
