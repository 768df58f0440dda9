#pragma once

#include <QRectF>
#include <QSizeF>

namespace tessary {

// The part of a picture that fills a box of another aspect when scaled to cover it: the
// centred region of the picture with the box's aspect (the whole picture when either is empty).
QRectF aspectFillSource(QSizeF picture, QSizeF box);

}  // namespace tessary
