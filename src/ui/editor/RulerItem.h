#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The timeline's ruler in one painting pass: a label and a dot every step, a fainter dot half
// way. Only the visible window is painted: the item is as wide as the viewport and `viewX` says
// which content x its left edge shows, so a long timeline zoomed in costs no more than a short one.
class RulerItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double timeScale READ timeScale WRITE setTimeScale NOTIFY changed)
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY changed)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY changed)
    Q_PROPERTY(double viewX READ viewX WRITE setViewX NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit RulerItem(QQuickItem* parent = nullptr);

    double timeScale() const { return m_scale; }
    void setTimeScale(double v);
    double inset() const { return m_inset; }
    void setInset(double v);
    double duration() const { return m_duration; }
    void setDuration(double v);
    double viewX() const { return m_viewX; }
    void setViewX(double v);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void set(double& field, double value);

    double m_scale = 0;
    double m_inset = 22;
    double m_duration = 0.1;
    double m_viewX = 0;
    QColor m_color = QColor(152, 152, 159);
};

}  // namespace tessary
