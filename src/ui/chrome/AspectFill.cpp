/*
 * Picks the centred crop of a picture that covers a box.
 */
#include "ui/chrome/AspectFill.h"

#include <algorithm>

namespace tessary {

QRectF aspectFillSource(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {QPointF(), picture};
    // The larger ratio covers both sides: 1600 × 900 in 100 × 100 shows 900 × 900 from x = 350.
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2), seen};
}

}  // namespace tessary
