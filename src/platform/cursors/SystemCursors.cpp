#include "platform/cursors/SystemCursors.h"

#include <X11/Xcursor/Xcursor.h>

#include <array>
#include <cstring>
#include <memory>

namespace tessary {
namespace {

// Names a theme may use for each shape: the freedesktop name first, then the X11 core names.
std::array<const char*, 3> namesOf(SystemCursorShape shape) {
    switch (shape) {
    case SystemCursorShape::arrow: return {"default", "left_ptr", "arrow"};
    case SystemCursorShape::iBeam: return {"text", "xterm", "ibeam"};
    case SystemCursorShape::pointingHand: return {"pointer", "hand2", "hand1"};
    }
    return {"default", "left_ptr", "arrow"};
}

struct ImageDeleter {
    void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};

}  // namespace

std::optional<SystemCursorImage> systemCursorImage(SystemCursorShape shape) {
    return systemCursorImage(shape, desktopCursorTheme());
}

std::optional<SystemCursorImage> systemCursorImage(SystemCursorShape shape, const CursorTheme& desktop) {
    const char* theme = desktop.name ? desktop.name->c_str() : nullptr;
    const int nominal = desktop.size;
    // Ask for a large picture: the theme answers with its nearest size, so the pointer stays
    // sharp when it is drawn enlarged.
    const int wanted = nominal * 8;
    for (const char* name : namesOf(shape)) {
        std::unique_ptr<XcursorImage, ImageDeleter> loaded(XcursorLibraryLoadImage(name, theme, wanted));
        if (!loaded && theme) loaded.reset(XcursorLibraryLoadImage(name, nullptr, wanted));
        if (!loaded || loaded->width == 0 || loaded->height == 0 || loaded->size == 0) continue;
        const XcursorImage& raw = *loaded;
        // Xcursor pixels are premultiplied ARGB in native order, one 32-bit word per pixel.
        QImage image(int(raw.width), int(raw.height), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < int(raw.height); ++y)
            std::memcpy(image.scanLine(y), raw.pixels + std::size_t(y) * raw.width, raw.width * 4);
        const double pointsPerPixel = double(nominal) / double(raw.size);
        return SystemCursorImage{image,
                                 {raw.width * pointsPerPixel, raw.height * pointsPerPixel},
                                 {raw.xhot * pointsPerPixel, raw.yhot * pointsPerPixel}};
    }
    return std::nullopt;
}

}  // namespace tessary
