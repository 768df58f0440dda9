#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tessary {

// The filled waveform of a clip or of the music lane, drawn as one scene-graph geometry (a
// strip from the bottom edge up to the smoothed peak envelope) with a vertical gradient. The
// levels are worked out only when the peaks, the shown seconds, the volume or the width change;
// the geometry's memory is kept between changes. The software scene graph, which draws no
// geometry of ours, is given the same shape as a picture painted at each change.
class WaveformItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<float> peaks READ peaks WRITE setPeaks NOTIFY changed)
    Q_PROPERTY(double start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(double end READ end WRITE setEnd NOTIFY changed)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY changed)

public:
    explicit WaveformItem(QQuickItem* parent = nullptr);

    QList<float> peaks() const { return m_peaks; }
    void setPeaks(const QList<float>& peaks);
    double start() const { return m_start; }
    void setStart(double start);
    double end() const { return m_end; }
    void setEnd(double end);
    double volume() const { return m_volume; }
    void setVolume(double volume);
    QColor topColor() const { return m_top; }
    void setTopColor(const QColor& color);
    QColor bottomColor() const { return m_bottom; }
    void setBottomColor(const QColor& color);

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void invalidate();
    void updateLevels();
    QSGNode* updatePictureNode(QSGNode* old);

    QList<float> m_peaks;
    double m_start = 0;
    double m_end = 0;
    double m_volume = 1;
    QColor m_top = Qt::white;
    QColor m_bottom = Qt::white;
    bool m_dirty = true;
    std::vector<float> m_levels;
    std::vector<float> m_scratch;
};

}  // namespace tessary
