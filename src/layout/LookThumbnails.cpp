#include "layout/LookThumbnails.h"

#include "platform/image/ImageOps.h"

#include <cmath>

namespace tessary {

Frame LookThumbnails::base(const Frame& still, int height) {
    if (still.isNull() || still.width() <= 0 || still.height() <= 0 || height < 1) return {};
    const double w = still.width(), h = still.height();
    Rect crop;
    if (w / h > 0.8) crop = Rect(w / 2 - 0.4 * h, 0, 0.8 * h, h);  // wider than 4:5
    else crop = Rect(0, h / 2 - 0.5 * w / 0.8, w, w / 0.8);        // taller
    const int width = std::max(1, int(std::lround(0.8 * height)));
    Frame out = Frame::allocate(width, height);
    // A view, not a source rectangle: the smooth scaling then never reads past the crop.
    image::drawScaled(still.view(crop), out, out.bounds(), 1, BlendMode::copy);
    return out;
}

QImage LookThumbnails::render(const CameraLook& look, const Frame& base) {
    if (base.isNull()) return {};
    Frame out = Frame::allocate(base.width(), base.height());
    if (out.isNull()) return {};
    look.apply(base, out, base.bounds());
    // A copy that owns its pixels, independent of the frame.
    return out.image().copy();
}

}  // namespace tessary
