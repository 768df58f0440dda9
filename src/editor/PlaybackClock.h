#pragma once

#include <QObject>

namespace tessary {

// The playhead in source seconds. Views that draw the playhead watch this object rather than the
// editor model, so the 20-per-second updates while playing refresh only them. Every write
// notifies, also an unchanged value: a seek back to the same time must still move a view that
// follows the pointer. GUI thread only.
class PlaybackClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(double sourceTime READ sourceTime WRITE setSourceTime NOTIFY sourceTimeChanged)
public:
    using QObject::QObject;

    double sourceTime() const { return m_sourceTime; }
    void setSourceTime(double seconds) {
        m_sourceTime = seconds;
        emit sourceTimeChanged();
    }

signals:
    void sourceTimeChanged();

private:
    double m_sourceTime = 0;
};

}  // namespace tessary
