#pragma once

#include "ui/library/CardGrid.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// Lays its child items out as a CardGrid: equal columns across its width, rows as tall as their
// tallest card. Each child is offered the column's width and reports its height through its
// implicit height; the grid's own implicit height is the height of all rows. Items that are
// not visible (a Repeater, a card on its way out) take no place.
class CardGridLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY gridChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY gridChanged)
    Q_PROPERTY(double rowSpacing READ rowSpacing WRITE setRowSpacing NOTIFY gridChanged)

public:
    explicit CardGridLayout(QQuickItem* parent = nullptr);

    double minimum() const { return m_grid.minimum; }
    void setMinimum(double minimum);
    double spacing() const { return m_grid.spacing; }
    void setSpacing(double spacing);
    double rowSpacing() const { return m_grid.rowSpacing; }
    void setRowSpacing(double rowSpacing);

signals:
    void gridChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem*> cards() const;

    CardGrid m_grid;
};

}  // namespace tessary
