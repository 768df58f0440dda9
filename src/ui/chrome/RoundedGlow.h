#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QSGNinePatchNode;

namespace tessary {

// The soft glow (or shadow) of a rounded rectangle the size of the item, reaching `glowRadius`
// beyond it: the light falls off as a smooth step across each border and is strengthened near
// the edges by `spread`, as the graphical effects' rectangular glow draws it with a shader.
// Across the middle of each side the glow does not change, so it is drawn as a small picture
// stretched in nine parts: one texture per change of radius or colour, the same on every scene
// graph (the software one runs no shaders) and nothing computed per frame.
class RoundedGlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Follows the glow's radius until set.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit RoundedGlow(QQuickItem* parent = nullptr);

    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);
    qreal spread() const { return m_spread; }
    void setSpread(qreal spread);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal cornerRadius() const { return m_cornerRadius.value_or(m_glowRadius); }
    void setCornerRadius(qreal radius);

    // What the glow's picture is made from: the glow's properties, its corner radius kept to
    // what the item's size allows, and the length of each side too short to stretch (0 for a
    // side that stretches: its picture does not depend on its length).
    struct Shape {
        qreal glowRadius = 0;
        qreal spread = 0;
        qreal cornerRadius = 0;
        QColor color;
        qreal width = 0, height = 0;
        bool operator==(const Shape&) const = default;

        // How far the glow reaches beyond the item on each side.
        qreal reach() const { return glowRadius + cornerRadius; }
    };
    static Shape shape(QSizeF size, qreal glowRadius, qreal spread, qreal cornerRadius, const QColor& color);
    // The picture stretched over the glow (premultiplied), and how many of its pixels at each
    // side are drawn as they are; the rest (two pixels) is stretched. No border on a side drawn
    // whole.
    struct Picture {
        QImage image;
        int borderX = 0, borderY = 0;
    };
    static Picture picture(const Shape& shape);

signals:
    void glowRadiusChanged();
    void spreadChanged();
    void colorChanged();
    void cornerRadiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    qreal m_glowRadius = 0;
    qreal m_spread = 0;
    QColor m_color = Qt::white;
    std::optional<qreal> m_cornerRadius;
    Shape m_drawn;  // what the node's texture was made from (render thread, GUI blocked)
    int m_borderX = 0, m_borderY = 0;
};

}  // namespace tessary
