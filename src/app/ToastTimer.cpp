#include "app/ToastTimer.h"

#include "studio/StudioScheduler.h"

namespace tessary {

ToastTimer::ToastTimer(StudioScheduler& scheduler, std::function<void(const Uuid&)> clear)
    : m_scheduler(scheduler), m_clear(std::move(clear)) {}

ToastTimer::~ToastTimer() {
    if (m_timer) m_scheduler.cancel(*m_timer);
}

void ToastTimer::shown(const std::optional<StudioModel::Toast>& toast) {
    if (toast == m_current) return;  // the same notice again keeps its running time
    const bool sameId = toast && m_current && toast->id == m_current->id;
    m_current = toast;
    if (sameId) return;  // text changed in place; the time is keyed on the id
    if (m_timer) m_scheduler.cancel(*m_timer);
    m_timer.reset();
    if (!toast) return;
    const Uuid id = toast->id;
    m_timer = m_scheduler.schedule(kShownSeconds, [this, id] {
        m_timer.reset();
        m_clear(id);
    });
}

}  // namespace tessary
