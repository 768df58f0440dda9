#pragma once

// A studio scheduler whose clock moves only when the test says so: advance(seconds) runs the
// work that falls due, in time order (equal times in scheduling order), setting the clock to
// each one's time as it runs.

#include "studio/StudioScheduler.h"

#include <map>
#include <tuple>

namespace tessary::test {

class ManualScheduler final : public StudioScheduler {
public:
    double now() const override { return m_now; }

    TimerId schedule(double delaySeconds, std::function<void()> work) override {
        const TimerId id = ++m_lastID;
        m_pending.emplace(std::make_tuple(m_now + std::max(0.0, delaySeconds), id), std::move(work));
        return id;
    }

    void cancel(TimerId id) override {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (std::get<1>(it->first) == id) {
                m_pending.erase(it);
                return;
            }
    }

    // Runs everything due up to now + seconds, then leaves the clock there.
    void advance(double seconds) {
        const double until = m_now + seconds + 1e-9;
        while (!m_pending.empty() && std::get<0>(m_pending.begin()->first) <= until) {
            auto node = m_pending.extract(m_pending.begin());
            m_now = std::max(m_now, std::get<0>(node.key()));
            node.mapped()();
        }
        m_now = std::max(m_now, until - 1e-9);
    }
    // Runs what is due now (the next turns of the event loop).
    void settle() { advance(0); }

private:
    double m_now = 1000;  // any monotonic origin
    TimerId m_lastID = 0;
    std::map<std::tuple<double, TimerId>, std::function<void()>> m_pending;
};

}  // namespace tessary::test
