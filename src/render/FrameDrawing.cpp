/*
 * Draws zooms, zoom blur and luma sharpening into frames the caller hands in. A zoom view becomes
 * either one scaled draw or, for blur, a motion in panel pixels; averageZoomViews turns a list of
 * views into motions, lets SampledMotion::plan judge the movement, and then takes one route or the
 * other. The averagers come from a small pool that threads share under motionsLock, while
 * sharpenLuma keeps its scratch pictures per thread. SampleAverage is separate and needs its calls
 * in order: begin, add for each sample, finish.
 */
#include "render/FrameDrawing.h"

#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace tessary::FrameDrawing {

void drawZoomed(const Frame& src, const Frame& dst, const Rect& panel, const ZoomView& view) {
    if (src.isNull() || dst.isNull() || panel.width() <= 0 || panel.height() <= 0) return;
    const Rect a = ZoomMath::zoomedArea(view.focus, view.scale);
    // The zoomed area is in fractions of the panel, so it is scaled by the panel's size and
    // shifted by its origin. With a panel of 1000 × 800 at (100, 0), an area from 0.25 to 0.75
    // both ways reads 500 × 400 pixels from (350, 200).
    const Rect s{panel.minX() + a.minX() * panel.width(), panel.minY() + a.minY() * panel.height(),
                 a.width() * panel.width(), a.height() * panel.height()};
    // Frames are opaque, so replacing the panel is the same as drawing over it, at less cost.
    image::drawScaled(src, s, dst, panel, 1, BlendMode::copy);
}

namespace {

std::mutex motionsLock;  // guards freeMotions
std::vector<std::unique_ptr<SampledMotion>> freeMotions;

// The averagers of the frames drawn at once: each keeps its buffers (and its helper thread) for
// the next frame, so a steady blur allocates nothing.
std::unique_ptr<SampledMotion> borrowMotion() {
    {
        std::lock_guard lock(motionsLock);
        if (!freeMotions.empty()) {
            auto motion = std::move(freeMotions.back());
            freeMotions.pop_back();
            return motion;
        }
    }
    // Built after the lock is released, so a thread that finds the pool empty does not hold up the
    // others.
    return std::make_unique<SampledMotion>();
}

void giveBackMotion(std::unique_ptr<SampledMotion> motion) {
    std::lock_guard lock(motionsLock);
    freeMotions.push_back(std::move(motion));
}

}  // namespace

PictureMotion zoomMotion(const std::optional<ZoomView>& view, Size panel) {
    PictureMotion m;
    m.clamped = true;
    if (!view || view->scale <= noZoom) return m;
    // The zoomed area fills the panel: x' = (x - a.x) × k on pixel edges, so on pixel centres
    // (edges + 0.5) x' = k × x + k × (0.5 - a.x) - 0.5.
    const Rect a = ZoomMath::zoomedArea(view->focus, view->scale);
    const double sx = a.minX() * panel.width, sy = a.minY() * panel.height;
    const double kx = panel.width / std::max(a.width() * panel.width, 1e-9);
    const double ky = panel.height / std::max(a.height() * panel.height, 1e-9);
    // With a panel 1000 wide and an area from 0.25 to 0.75, sx is 250, kx is 2 and the shift is 2
    // × (0.5 - 250) - 0.5 = -499.5, so source pixel 250 lands at 0.5.
    m.map = cv::Matx33d{kx, 0, kx * (0.5 - sx) - 0.5, 0, ky, ky * (0.5 - sy) - 0.5, 0, 0, 1};
    return m;
}

void averageZoomViews(const Frame& base, const Frame& dst, const Rect& panel, std::span<const std::optional<ZoomView>> views) {
    const Rect p = panel.integral().intersection(dst.bounds());
    if (views.empty() || p.width() < 2 || p.height() < 2 || base.size() != dst.size()) return;
    // Views past maxZoomViews are ignored: of 40, the first 32 count and the middle one is index
    // 16.
    const std::size_t count = std::min(views.size(), maxZoomViews);
    std::array<PictureMotion, maxZoomViews> motions;
    for (std::size_t k = 0; k < count; ++k) motions[k] = zoomMotion(views[k], p.size);
    const std::span<const PictureMotion> used(motions.data(), count);
    // Both frames are cut down to the panel because the motions count pixels from the panel's
    // corner; drawZoomed below adds the panel's origin itself and so gets the whole frames.
    const Frame from = base.view(p), to = dst.view(p);
    if (SampledMotion::plan(used, to.width(), to.height()).samples < 2) {
        // Too little movement to show: the middle view drawn as an unblurred zoom draws it.
        const auto& v = views[count / 2];
        if (v && v->scale > noZoom) drawZoomed(base, dst, p, *v);
        else image::copy(from, to);
        return;
    }
    averageMotions(from, to, used);
}

void averageMotions(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions) {
    std::unique_ptr<SampledMotion> motion = borrowMotion();
    motion->average(src, dst, motions);
    giveBackMotion(std::move(motion));
}

void sharpenLuma(const Frame& src, const Frame& dst, double amount, double radius) {
    if (src.isNull() || dst.isNull() || src.size() != dst.size()) return;
    thread_local cv::Mat luma, blurred, detail, zero, detail4;
    const cv::Mat in = frameMat(src);
    cv::cvtColor(in, luma, cv::COLOR_BGRA2GRAY);
    cv::GaussianBlur(luma, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    // The difference can be negative, hence signed 16 bits. Luma 100 over a blur of 90 gives 10,
    // which an amount of 0.5 turns into 5 for each colour.
    cv::subtract(luma, blurred, detail, cv::noArray(), CV_16S);
    detail.convertTo(detail, CV_16S, amount);
    zero.create(detail.size(), CV_16S);
    zero.setTo(0);
    // The zero plane falls on the fourth channel, so alpha passes through unchanged.
    const cv::Mat planes[] = {detail, detail, detail, zero};
    cv::merge(planes, 4, detail4);
    cv::Mat out = frameMat(dst);
    cv::add(in, detail4, out, cv::noArray(), CV_8U);
}

void SampleAverage::begin(int width, int height) {
    m_sum.create(height, width, CV_16UC4);
    m_sum.setTo(cv::Scalar::all(0));
    m_count = 0;
}

void SampleAverage::add(const Frame& sample) {
    const cv::Mat in = frameMat(sample);
    // A sample of another size is left out of the count as well as the sum, so it cannot darken
    // the average.
    if (in.empty() || in.rows != m_sum.rows || in.cols != m_sum.cols) return;
    // A 16-bit channel holds 257 samples of full 255 (257 × 255 = 65535); beyond that cv::add
    // saturates and the average comes out too dark.
    cv::add(m_sum, in, m_sum, cv::noArray(), CV_16U);
    ++m_count;
}

bool SampleAverage::finish(const Frame& dst) {
    cv::Mat out = frameMat(dst);
    if (m_count == 0 || out.rows != m_sum.rows || out.cols != m_sum.cols) return false;
    // The sum stays as it is, so the next average has to start with begin.
    m_sum.convertTo(out, CV_8U, 1.0 / m_count);
    return true;
}

}  // namespace tessary::FrameDrawing
