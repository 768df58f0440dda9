/*
 * Paints the time marks that fall in or near the viewport, computing each position from the scale,
 * inset and scroll offset. The setters request a repaint and share one changed() signal, so a
 * change to one property makes QML read them all again.
 */
#include "ui/editor/RulerItem.h"

#include "ui/editor/EditorText.h"
#include "ui/editor/TimelineMetrics.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace tessary {

RulerItem::RulerItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// Setting an equal value does nothing, and NaN or infinity leaves the field as it was, so paint()
// works with finite numbers.
void RulerItem::set(double& field, double value) {
    if (field == value || !std::isfinite(value)) return;
    field = value;
    update();
    emit changed();
}

void RulerItem::setTimeScale(double v) { set(m_scale, v); }
void RulerItem::setInset(double v) { set(m_inset, v); }
void RulerItem::setDuration(double v) { set(m_duration, v); }
void RulerItem::setViewX(double v) { set(m_viewX, v); }
void RulerItem::setColor(const QColor& c) {
    if (c == m_color) return;
    m_color = c;
    update();
    emit changed();
}

void RulerItem::paint(QPainter* painter) {
    // The scale is 0 until it is set, and the window's times are found by dividing by it.
    if (!(m_scale > 0)) return;
    const double step = TimelineMetrics::rulerStep(m_scale);
    QFont font = painter->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    painter->setFont(font);
    painter->setPen(Qt::NoPen);
    const QColor text = m_color;
    QColor dot = m_color;
    dot.setAlphaF(0.8f);
    QColor halfDot = m_color;
    halfDot.setAlphaF(0.4f);

    // Only the steps whose marks can reach the visible window (labels are at most ~40 points wide).
    const double first = std::max(0.0, std::floor(((m_viewX - m_inset - 40) / m_scale) / step));
    // Turns the window's right edge back into a time. With scale 50, inset 22, viewX 1000, width
    // 800 and a step of 2, first is 9 (18 s) and last is 36.36 s.
    const double last = (m_viewX + width() - m_inset + 40) / m_scale;
    // Each time is the index times the step, so rounding errors don't add up along the ruler.
    for (double i = first;; ++i) {
        const double t = i * step;
        // The small slack keeps a mark at the very end when rounding puts it just past the
        // duration.
        if (t > m_duration + 0.0001 || t > last + step) break;
        const double x = m_inset + t * m_scale - m_viewX;
        // Time 0 gets no label or full dot, but its half-way dot is still painted below.
        if (t > 0) {
            painter->setPen(text);
            const QString label = EditorText::rulerLabel(t, step);
            painter->drawText(QRectF(x - 40, 13 - 8, 80, 16), Qt::AlignCenter, label);
            painter->setPen(Qt::NoPen);
            painter->setBrush(dot);
            painter->drawEllipse(QRectF(x - 1.5, 27, 3, 3));
        }
        // A half-way dot needs its own time within the duration: 5 s with a step of 2 has them at
        // 1, 3 and 5.
        if (t + step / 2 <= m_duration) {
            const double hx = m_inset + (t + step / 2) * m_scale - m_viewX;
            painter->setBrush(halfDot);
            painter->drawEllipse(QRectF(hx - 1.25, 27, 2.5, 2.5));
        }
    }
}

}  // namespace tessary

#include "moc_RulerItem.cpp"
