#pragma once

#include "studio/StudioScheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tessary {

// The microphone level shown in the studio: a number from 0 (silence) to 1 (full scale),
// rising at once and falling smoothly, sampled 15 times a second while capture runs. Views only
// read `level`; a steady level announces nothing.
//
// GUI thread only. The reading is called from the sampling timer on the GUI thread.
class LevelMeter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The studio owns the level meter")
    Q_PROPERTY(double level READ level NOTIFY levelChanged)

public:
    // The raw level in dB of full scale (0 dB is full scale, −160 without a microphone).
    using Reading = std::function<float()>;

    explicit LevelMeter(StudioScheduler& scheduler, QObject* parent = nullptr);
    ~LevelMeter() override;

    double level() const { return m_level; }
    bool isActive() const { return m_active; }

    void setReading(Reading reading) { m_reading = std::move(reading); }
    // On: samples every 1/15 s (a second call keeps the one timer). Off: stops sampling and
    // drops the level to 0. Without a reading both do nothing.
    void setActive(bool active);
    // One sample: reads the level, maps −55...0 dB to 0...1, rises at once, falls by a fifth of
    // the way each sample, snaps below 0.003 to 0, and publishes only a change above 0.004 (or
    // a fall to 0). The timer calls it; so may a caller that wants one sample now.
    void tick();

    static constexpr double interval = 1.0 / 15.0;

signals:
    void levelChanged();

private:
    void scheduleNext();

    StudioScheduler& m_scheduler;
    Reading m_reading;
    Reading m_timerReading;  // the reading captured when the timer started
    double m_level = 0;
    double m_smoothed = 0;
    std::optional<StudioScheduler::TimerId> m_timer;
    bool m_active = false;
};

}  // namespace tessary
