#include "capture/Compositor.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

// The colour controls of the letterbox fill: saturation 1.15, then brightness −0.12.
ColorMatrix backdropColorControls() {
    const double s = 1.15;
    const double lr = 0.2125 * (1 - s), lg = 0.7154 * (1 - s), lb = 0.0721 * (1 - s);
    ColorMatrix m;
    m.m = {{{lr + s, lg, lb, 0, -0.12}, {lr, lg + s, lb, 0, -0.12}, {lr, lg, lb + s, 0, -0.12}, {0, 0, 0, 1, 0}}};
    return m;
}

// Rows of a canvas drawn together: a band of a 1080-wide canvas stays in the cache between its
// fill and its draw.
constexpr int kBandRows = 64;

// A placed picture short of its panel by more than a pixel either way leaves a margin, which the
// picture's blurred fill covers.
bool leavesMargin(const Placement& p, const Rect& panel) {
    return p.size.width < panel.width() - 1 || p.size.height < panel.height() - 1;
}

// Rows [first, end) of `f`, as a view.
Frame rows(const Frame& f, int first, int end) { return f.view(Rect(0, first, f.width(), end - first)); }

// Fills `f` with `color` but for `inside` (frame pixels, whole).
void fillOutside(const Frame& f, const Rect& inside, Color color) {
    const Rect in = inside.intersection(f.bounds());
    if (in.isEmpty()) {
        image::fill(f, color);
        return;
    }
    const int top = int(in.minY()), bottom = int(in.maxY()), left = int(in.minX()), right = int(in.maxX());
    if (top > 0) image::fill(rows(f, 0, top), color);
    if (bottom < f.height()) image::fill(rows(f, bottom, f.height()), color);
    if (left > 0) image::fill(f.view(Rect(0, top, left, bottom - top)), color);
    if (right < f.width()) image::fill(f.view(Rect(right, top, f.width() - right, bottom - top)), color);
}

// `part` of a picture drawn at `placed` (canvas pixels), as a rectangle of picture pixels when
// the picture is `pictureSize` large.
Rect sourceRect(const Rect& part, const Rect& placed, Size pictureSize) {
    const double sx = pictureSize.width / placed.width(), sy = pictureSize.height / placed.height();
    return {(part.x() - placed.x()) * sx, (part.y() - placed.y()) * sy, part.width() * sx, part.height() * sy};
}

}  // namespace

Compositor::Compositor(Size canvas, std::shared_ptr<PersonSegmenter> segmenter)
    : m_canvas(canvas), m_pool(FramePool::create("compositor", 4)), m_desktop(std::move(segmenter)) {
    const Frame background = Frame::allocate(1, 1);
    image::fill(background, backgroundColor);
    std::copy_n(background.data(), 4, m_backgroundPixel.begin());
    // Desktop pictures smaller than their place sit on the same blurred fill as the panels'.
    m_desktop.setLetterboxFill([this](const Frame& picture, const Rect& target, const Rect& clip, const Frame& dst) {
        backdrop(picture, target, clip, dst);
    });
}

Compositor::~Compositor() = default;

Frame Compositor::compose(const Layout& layout, const Frame& camera, const Frame& screen) {
    const Size size = layout.canvasSize();
    if (size != m_canvas) {
        m_canvas = size;
        releaseLastCanvas();
        m_pool->trim();
    }
    if (layout.mode == CaptureMode::desktop) {
        releaseLastCanvas();
        Frame canvas = m_pool->acquire(m_canvas);
        m_desktop.composeDesktop(layout, camera, screen, canvas);
        return canvas;
    }
    // Drawn in this order: the camera goes over the screen.
    const std::array<PanelDrawing, 2> panels = {panelDrawing(layout, Panel::screen, camera, screen),
                                                panelDrawing(layout, Panel::camera, camera, screen)};
    // A placeholder's fractional edges reach into the neighbouring row of the other panel: a
    // canvas with one is drawn whole and not kept.
    const bool placeholder = std::any_of(panels.begin(), panels.end(),
                                         [](const PanelDrawing& p) { return p.drawn && !p.picture; });
    const std::array<bool, 2> kept = {!placeholder && keptHolds(panels[0], 0), !placeholder && keptHolds(panels[1], 1)};
    // Panels from the top down; a panel draws only the rows whose pixel centres lie inside it,
    // so two panels never share a row, whatever the split.
    std::array<std::size_t, 2> order = {0, 1};
    if (panels[1].firstRow < panels[0].firstRow) std::swap(order[0], order[1]);
    const bool apart = !panels[0].drawn || !panels[1].drawn || panels[order[1]].firstRow >= panels[order[0]].endRow;
    // The kept canvas that nobody else holds any more (the preview has shown it, the recorder
    // has encoded it) is drawn into again: its kept panels are in place already. Every holder
    // of a frame holds a handle, so a sole handle means nobody reads it now or can later.
    const bool inPlace = !placeholder && apart && (kept[0] || kept[1]) && m_lastCanvas.useCount() == 1;
    Frame canvas;
    if (inPlace) {
        std::atomic_thread_fence(std::memory_order_acquire);  // after the last reader let go
        canvas = std::exchange(m_lastCanvas, Frame());
    } else {
        canvas = m_pool->acquire(m_canvas);
    }
    if (placeholder || !apart) {
        image::fill(canvas, backgroundColor);
        for (const PanelDrawing& panel : panels) drawPanel(panel, canvas);
    } else {
        // Row by row from the top: the rows of a kept panel are copied from the last canvas; a
        // panel's picture is drawn over the background band by band, each band filled just
        // before, while its rows are still in the cache (a fill of the whole canvas first would
        // go through memory twice); rows outside the panels get the background.
        const int height = canvas.height();
        int y = 0;
        for (const std::size_t i : order) {
            const PanelDrawing& panel = panels[i];
            if (!panel.drawn || panel.endRow <= panel.firstRow) continue;
            if (panel.firstRow > y) image::fill(rows(canvas, y, panel.firstRow), backgroundColor);
            if (!kept[i]) drawPanelInBands(panel, canvas);
            else if (!inPlace)
                image::copy(rows(m_lastCanvas, panel.firstRow, panel.endRow), rows(canvas, panel.firstRow, panel.endRow));
            y = panel.endRow;
        }
        if (y < height) image::fill(rows(canvas, y, height), backgroundColor);
    }
    if (m_keepsLastCanvas && !placeholder) {
        m_lastCanvas = canvas;
        m_lastPanels = panels;
    } else {
        releaseLastCanvas();
    }
    return canvas;
}

void Compositor::setKeepsLastCanvas(bool keeps) {
    m_keepsLastCanvas = keeps;
    if (!keeps) releaseLastCanvas();
}

void Compositor::releaseLastCanvas() {
    m_lastCanvas = Frame();
    m_lastPanels = {};
}

Compositor::PanelDrawing Compositor::panelDrawing(const Layout& layout, Panel panel, const Frame& camera,
                                                  const Frame& screen) const {
    PanelDrawing d;
    const auto unit = layout.normalizedRect(panel);
    if (!unit) return d;
    const Rect rect = unit->denormalized(Rect({0, 0}, m_canvas));
    // A split outside 0...1 (or not a number) leaves a panel with no area: nothing to draw.
    if (!isFinite(rect) || !(rect.width() > 0) || !(rect.height() > 0)) return d;
    d.drawn = true;
    d.rect = rect;
    d.picture = panel == Panel::camera ? camera : screen;
    d.framing = panel == Panel::camera ? layout.camera : layout.screen;
    d.mirrored = panel == Panel::camera && layout.mirrorCamera;
    const int height = int(m_canvas.height);
    d.firstRow = int(std::clamp(std::ceil(rect.minY() - 0.5), 0.0, double(height)));
    d.endRow = int(std::clamp(std::ceil(rect.maxY() - 0.5), double(d.firstRow), double(height)));
    return d;
}

bool Compositor::keptHolds(const PanelDrawing& panel, int index) const {
    if (!m_lastCanvas || !panel.drawn || !panel.picture) return false;
    const PanelDrawing& last = m_lastPanels[std::size_t(index)];
    return last.drawn && last.rect == panel.rect && last.framing == panel.framing && last.mirrored == panel.mirrored &&
           samePicture(last.picture, panel.picture);
}

void Compositor::drawPanelInBands(const PanelDrawing& panel, const Frame& canvas) {
    const Placement p = Framer::place(panel.picture.size(), panel.rect, panel.framing);
    // A picture on its blurred fill, or one shrunk by half or more (its draw averages blocks
    // of the part it reads, which bands would place differently), is drawn whole.
    if (leavesMargin(p, panel.rect) || !(p.scale > 0.5)) {
        image::fill(rows(canvas, panel.firstRow, panel.endRow), backgroundColor);
        drawPanel(panel, canvas);
        return;
    }
    const bool scaled = PanelScaler::handles(panel.picture.size(), p.scale, p.scale);
    for (int y = panel.firstRow; y < panel.endRow; y += kBandRows) {
        const int end = std::min(panel.endRow, y + kBandRows);
        const Rect clip = panel.rect.intersection(Rect(0, y, canvas.width(), end - y));
        if (scaled) {
            // The background goes only where the picture leaves the band uncovered: the scaler
            // draws a translucent row over the background itself.
            const Rect covered = PanelScaler::coveredPixels(canvas, p.rect(), clip);
            fillOutside(rows(canvas, y, end), covered.isEmpty() ? covered : covered.offsetBy(0, -y), backgroundColor);
            m_scaler.draw(panel.picture, panel.picture.bounds(), canvas, p.rect(), clip, panel.mirrored,
                          m_backgroundPixel.data());
        } else {
            image::fill(rows(canvas, y, end), backgroundColor);
            drawPlaced(panel.picture, p, clip, canvas, panel.mirrored);
        }
    }
}

void Compositor::drawPanel(const PanelDrawing& panel, const Frame& canvas) {
    if (!panel.drawn) return;
    if (panel.picture.isNull()) {
        image::fillRect(canvas, panel.rect, placeholderColor, BlendMode::over);
        return;
    }
    place(panel.picture, panel.rect, panel.framing, canvas, panel.mirrored);
}

void Compositor::place(const Frame& picture, const Rect& panel, const Framing& framing, const Frame& dst, bool mirrored) {
    if (dst.isNull() || picture.isNull()) return;
    const Placement p = Framer::place(picture.size(), panel, framing);
    if (leavesMargin(p, panel)) backdrop(picture, panel, panel, dst);
    drawPlaced(picture, p, panel, dst, mirrored);
}

void Compositor::drawPlaced(const Frame& picture, const Placement& p, const Rect& clip, const Frame& dst, bool mirrored) {
    const Rect placed = p.rect();
    const Rect visible = placed.intersection(clip);
    if (visible.isEmpty() || placed.isEmpty() || !isFinite(placed)) return;
    if (PanelScaler::handles(picture.size(), p.scale, p.scale)) {
        // One pass, the mirror included, nothing allocated; a band of rows maps as the whole.
        m_scaler.draw(picture, picture.bounds(), dst, placed, clip, mirrored);
        return;
    }
    Rect part = sourceRect(visible, placed, picture.size());
    if (mirrored) {
        // The part of the flipped picture, in the unflipped picture's pixels.
        part.origin.x = picture.width() - part.maxX();
        image::drawScaledMirrored(picture, part, dst, visible, 1, BlendMode::over);
    } else {
        image::drawScaled(picture, part, dst, visible, 1, BlendMode::over);
    }
}

Rect Compositor::shownCameraPart(const Layout& layout, Size pictureSize, double margin) {
    const Rect whole({0, 0}, pictureSize);
    if (layout.mode == CaptureMode::desktop || whole.isEmpty()) return whole;
    const auto unit = layout.normalizedRect(Panel::camera);
    if (!unit) return whole;
    const Rect panel = unit->denormalized(Rect({0, 0}, layout.canvasSize()));
    if (!isFinite(panel) || !(panel.width() > 0) || !(panel.height() > 0)) return whole;
    // The same placement and the same test for the backdrop as place().
    const Placement p = Framer::place(pictureSize, panel, layout.camera);
    if (leavesMargin(p, panel)) return whole;
    const Rect placed = p.rect();
    const Rect visible = placed.intersection(panel);
    if (visible.isEmpty() || placed.isEmpty() || !isFinite(placed)) return whole;
    Rect part = sourceRect(visible, placed, pictureSize);
    if (layout.mirrorCamera) part.origin.x = pictureSize.width - part.maxX();
    const double left = std::floor(part.minX() - margin), top = std::floor(part.minY() - margin);
    const double right = std::ceil(part.maxX() + margin), bottom = std::ceil(part.maxY() + margin);
    return Rect(left, top, right - left, bottom - top).intersection(whole);
}

void Compositor::backdrop(const Frame& picture, const Rect& target, const Rect& clip, const Frame& dst) {
    if (picture.isNull() || dst.isNull() || !(target.width() > 0) || !(target.height() > 0)) return;
    const Size s = picture.size();
    const double f = std::max(target.width() / s.width, target.height() / s.height);
    const int smallWidth = std::max(1, int(std::ceil(s.width * f * 0.125)));
    const int smallHeight = std::max(1, int(std::ceil(s.height * f * 0.125)));
    if (m_backdropSmall.width() != smallWidth || m_backdropSmall.height() != smallHeight)
        m_backdropSmall = Frame::allocate(smallWidth, smallHeight);
    // Averaged straight into the small frame: every pixel is written, whatever it held before.
    cv::Mat small = frameMat(m_backdropSmall);
    cv::resize(frameMat(picture), small, small.size(), 0, 0, cv::INTER_AREA);
    image::gaussianBlur(m_backdropSmall, m_backdropSmall, 6);
    static const ColorMatrix controls = backdropColorControls();
    image::applyColorMatrix(m_backdropSmall, m_backdropSmall, controls);

    // The small picture is drawn back at the filling size (about eight times larger), centred
    // on the target.
    const Rect filled(target.midX() - s.width * f / 2, target.midY() - s.height * f / 2, s.width * f, s.height * f);
    const Rect visible = filled.intersection(clip).intersection(dst.bounds());
    if (visible.isEmpty()) return;
    image::drawScaled(m_backdropSmall, sourceRect(visible, filled, m_backdropSmall.size()), dst, visible, 1, BlendMode::over);
}

}  // namespace tessary
