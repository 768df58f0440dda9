/*
 * Applies the grid arithmetic to the visible child items during Qt Quick's polish step. Changes to
 * the measures, the width, the children, their visibility or their implicit heights only call
 * polish(), so several changes before a frame lead to one layout. updatePolish() then sizes and
 * places the cards and publishes the total height.
 */
#include "ui/library/CardGridLayout.h"

namespace tessary {

CardGridLayout::CardGridLayout(QQuickItem* parent) : QQuickItem(parent) {}

void CardGridLayout::setMinimum(double minimum) {
    if (minimum <= 0 || minimum == m_grid.minimum) return;
    m_grid.minimum = minimum;
    emit gridChanged();
    polish();
}

void CardGridLayout::setSpacing(double spacing) {
    if (spacing < 0 || spacing == m_grid.spacing) return;
    m_grid.spacing = spacing;
    emit gridChanged();
    polish();
}

void CardGridLayout::setRowSpacing(double rowSpacing) {
    if (rowSpacing == m_grid.rowSpacing) return;
    m_grid.rowSpacing = rowSpacing;
    emit gridChanged();
    polish();
}

void CardGridLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        // A removed child may live on under another parent, where its changes must no longer
        // trigger a layout here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void CardGridLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is ignored because the layout depends on width alone, and updatePolish() itself
    // alters the implicit height, which may feed back into the height.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

QList<QQuickItem*> CardGridLayout::cards() const {
    QList<QQuickItem*> list;
    // A Repeater is an item that counts as visible by default, so it has to be excluded by class
    // or it would occupy a cell.
    for (QQuickItem* child : childItems())
        if (child->isVisible() && !child->inherits("QQuickRepeater")) list << child;
    return list;
}

void CardGridLayout::updatePolish() {
    const QList<QQuickItem*> items = cards();
    const auto heightFor = [&](int index, double) { return items[index]->implicitHeight(); };
    const double columnWidth = m_grid.columns(width()).width;
    // Widths go first because a card's implicit height may depend on its width, as with wrapped
    // text; place() then reads the settled heights.
    for (QQuickItem* item : items) item->setWidth(columnWidth);
    const std::vector<QRectF> frames = m_grid.place(QRectF(0, 0, width(), 0), int(items.size()), heightFor);
    double bottom = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        items[qsizetype(i)]->setPosition(frames[i].topLeft());
        items[qsizetype(i)]->setSize(frames[i].size());
        bottom = std::max(bottom, frames[i].bottom());
    }
    // With no cards the implicit height falls to 0.
    setImplicitHeight(bottom);
}

}  // namespace tessary

#include "moc_CardGridLayout.cpp"
