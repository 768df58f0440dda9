/*
 * Turns decibel readings into a smoothed level for views. Activation schedules a callback that
 * samples and schedules the next one; deactivation cancels it and zeroes the level. Smoothing
 * advances with each sample, publishing only on a visible difference.
 */
#include "studio/LevelMeter.h"

#include <cmath>

namespace tessary {

LevelMeter::LevelMeter(StudioScheduler& scheduler, QObject* parent) : QObject(parent), m_scheduler(scheduler) {}

LevelMeter::~LevelMeter() {
    if (m_timer) m_scheduler.cancel(*m_timer);
}

void LevelMeter::setActive(bool active) {
    if (!m_reading) return;
    if (active) {
        if (m_active) return;
        m_active = true;
        m_timerReading = m_reading;
        scheduleNext();
        return;
    }
    if (m_timer) m_scheduler.cancel(*m_timer);
    m_timer.reset();
    m_active = false;
    m_smoothed = 0;
    if (m_level != 0) {
        m_level = 0;
        emit levelChanged();
    }
}

void LevelMeter::scheduleNext() {
    m_timer = m_scheduler.schedule(interval, [this] {
        m_timer.reset();
        tick();
        // A levelChanged handler may have switched the meter off, or off and on again, during
        // tick(); checking both keeps a single timer chain.
        if (m_active && !m_timer) scheduleNext();
    });
}

void LevelMeter::tick() {
    const Reading& reading = m_timerReading ? m_timerReading : m_reading;
    if (!reading) return;
    const float db = reading();
    // Mapped in single precision, as the level arrives.
    float x = (db + 55.0f) / 55.0f;
    // The negated test also turns NaN into 0.
    if (!(x > 0.0f)) x = 0.0f;
    if (x >= 1.0f) x = 1.0f;
    const double s = m_smoothed;
    // From 1.0, a reading of −27.5 dB (x = 0.5) gives 0.1 + 0.8 = 0.9.
    double value = double(x) > s ? double(x) : 0.2 * double(x) + 0.8 * s;
    if (value < 0.003) value = 0;
    m_smoothed = value;
    if (std::abs(value - m_level) > 0.004 || (value == 0 && m_level != 0)) {
        m_level = value;
        emit levelChanged();
    }
}

}  // namespace tessary

#include "moc_LevelMeter.cpp"
