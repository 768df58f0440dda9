#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace tessary {

// Where the pointer hovers over the timeline, written by the timeline view. `lastTime` outlives
// the hover so the clip menu can split where the pointer last was. GUI thread only.
class TimelineHover : public QObject {
    Q_OBJECT
    // Source seconds under the pointer, null while it is not over the timeline.
    Q_PROPERTY(QVariant time READ timeValue WRITE setTimeValue NOTIFY timeChanged)
    Q_PROPERTY(bool overClips READ overClips WRITE setOverClips NOTIFY overClipsChanged)
public:
    using QObject::QObject;

    std::optional<double> time() const { return m_time; }
    void setTime(std::optional<double> time) {
        if (time) m_lastTime = time;
        if (time == m_time) return;
        m_time = time;
        emit timeChanged();
    }
    std::optional<double> lastTime() const { return m_lastTime; }
    bool overClips() const { return m_overClips; }
    void setOverClips(bool over) {
        if (over == m_overClips) return;
        m_overClips = over;
        emit overClipsChanged();
    }

    QVariant timeValue() const { return m_time ? QVariant(*m_time) : QVariant(); }
    void setTimeValue(const QVariant& value) {
        setTime(value.isValid() && !value.isNull() ? std::optional<double>(value.toDouble()) : std::nullopt);
    }

signals:
    void timeChanged();
    void overClipsChanged();

private:
    std::optional<double> m_time;
    std::optional<double> m_lastTime;
    bool m_overClips = false;
};

// The timeline's own view state, kept by the editor model for the views: the zoom of the time
// scale, the cut tool, and a cut being dragged.
struct TimelineView {
    double zoom = 1;
    bool cutting = false;
    bool movingCut = false;
};

}  // namespace tessary
