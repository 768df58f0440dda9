/*
 * Turns each scheduled piece of work into a single-shot Qt timer filed under a fresh id. A timer
 * leaves the map when it fires or is cancelled, so an id found there is still pending.
 */
#include "studio/StudioScheduler.h"

#include "platform/devices/HostClock.h"

#include <QObject>
#include <QTimer>

#include <cmath>
#include <map>

namespace tessary {
namespace {

class EventLoopScheduler final : public StudioScheduler {
public:
    double now() const override { return hostTimeSeconds(); }

    TimerId schedule(double delaySeconds, std::function<void()> work) override {
        const TimerId id = ++m_lastID;
        auto* timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id, work = std::move(work)] {
            // Forget the timer before running: the work may schedule or cancel others.
            if (auto it = m_timers.find(id); it != m_timers.end()) {
                // The timer is still emitting its timeout here, so it is deleted later and not on
                // the spot.
                it->second->deleteLater();
                m_timers.erase(it);
            }
            work();
        });
        m_timers.emplace(id, timer);
        // Rounds up to whole milliseconds so the work does not run early: 0.0101 s waits 11 ms.
        // The tiny subtraction keeps floating-point noise just above 70 from becoming 71, and
        // negative delays become 0.
        timer->start(int(std::max(0.0, std::ceil(delaySeconds * 1000.0 - 1e-6))));
        return id;
    }

    void cancel(TimerId id) override {
        if (auto it = m_timers.find(id); it != m_timers.end()) {
            it->second->stop();
            it->second->deleteLater();
            m_timers.erase(it);
        }
    }

private:
    QObject m_owner;  // parent of every timer: they die with the scheduler
    std::map<TimerId, QTimer*> m_timers;
    TimerId m_lastID = 0;
};

}  // namespace

std::unique_ptr<StudioScheduler> StudioScheduler::eventLoop() { return std::make_unique<EventLoopScheduler>(); }

}  // namespace tessary
