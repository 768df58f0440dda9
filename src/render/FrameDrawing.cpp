#include "render/FrameDrawing.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"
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
    const Rect s{panel.minX() + a.minX() * panel.width(), panel.minY() + a.minY() * panel.height(),
                 a.width() * panel.width(), a.height() * panel.height()};
    // Frames are opaque, so replacing the panel is the same as drawing over it, at less cost.
    image::drawScaled(src, s, dst, panel, 1, BlendMode::copy);
}

namespace {

constexpr std::size_t halfSizeFrom = 8;
constexpr int parts = 2;

struct Part {
    cv::Mat sum;
    Frame sample;
};
using Sums = std::array<Part, parts>;

std::mutex sumsLock;  // guards freeSums
std::vector<std::unique_ptr<Sums>> freeSums;

std::unique_ptr<Sums> borrowSums() {
    {
        std::lock_guard lock(sumsLock);
        if (!freeSums.empty()) {
            auto sums = std::move(freeSums.back());
            freeSums.pop_back();
            return sums;
        }
    }
    return std::make_unique<Sums>();
}

void giveBackSums(std::unique_ptr<Sums> sums) {
    std::lock_guard lock(sumsLock);
    freeSums.push_back(std::move(sums));
}

} // namespace

void averageZoomViews(const Frame& base, const Frame& dst, const Rect& panel,
                      std::span<const std::optional<ZoomView>> views, FramePool& pool) {
    const Rect p = panel.integral().intersection(dst.bounds());
    if (views.empty() || p.width() < 2 || p.height() < 2 || base.size() != dst.size()) return;
    const double f = views.size() >= halfSizeFrom ? 0.5 : 1;
    const int w = std::max(1, int(std::lround(p.width() * f))), h = std::max(1, int(std::lround(p.height() * f)));
    const Rect small{0, 0, double(w), double(h)};
    const Frame still = base.view(p);
    // The panel as it is, at the sample size, for the samples without a zoom.
    Frame unzoomed;
    if (std::any_of(views.begin(), views.end(), [](const auto& v) { return !v || v->scale <= noZoom; })) {
        unzoomed = pool.acquire(w, h);
        if (f < 1) image::drawScaled(still, unzoomed, small, 1, BlendMode::copy);
        else image::copy(still, unzoomed);
    }
    // Each part sums its share of the samples into a sum of its own. The sums of one frame are
    // borrowed from a free list for the whole call, so frames drawn at once never share them.
    std::unique_ptr<Sums> sums = borrowSums();
    cv::parallel_for_(cv::Range(0, parts), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            Part& part = (*sums)[std::size_t(i)];
            part.sum.create(h, w, CV_16UC4);
            part.sum.setTo(cv::Scalar::all(0));
            if (part.sample.width() != w || part.sample.height() != h) part.sample = pool.acquire(w, h);
            for (std::size_t k = std::size_t(i); k < views.size(); k += parts) {
                const auto& v = views[k];
                if (!v || v->scale <= noZoom) {
                    cv::add(part.sum, frameMat(unzoomed), part.sum, cv::noArray(), CV_16U);
                    continue;
                }
                const Rect a = ZoomMath::zoomedArea(v->focus, v->scale);
                const Rect s{p.minX() + a.minX() * p.width(), p.minY() + a.minY() * p.height(), a.width() * p.width(),
                             a.height() * p.height()};
                image::drawScaled(base, s, part.sample, small, 1, BlendMode::copy);
                cv::add(part.sum, frameMat(part.sample), part.sum, cv::noArray(), CV_16U);
            }
        }
    });
    cv::Mat& total = (*sums)[0].sum;
    for (int i = 1; i < parts; ++i) cv::add(total, (*sums)[std::size_t(i)].sum, total);
    const double scale = 1.0 / double(views.size());
    if (f < 1) {
        Frame average = pool.acquire(w, h);
        cv::Mat out = frameMat(average);
        total.convertTo(out, CV_8U, scale);
        image::drawScaled(average, dst, p, 1, BlendMode::copy);
    } else {
        cv::Mat out = frameMat(dst.view(p));
        total.convertTo(out, CV_8U, scale);
    }
    giveBackSums(std::move(sums));
}

void sharpenLuma(const Frame& src, const Frame& dst, double amount, double radius) {
    if (src.isNull() || dst.isNull() || src.size() != dst.size()) return;
    thread_local cv::Mat luma, blurred, detail, zero, detail4;
    const cv::Mat in = frameMat(src);
    cv::cvtColor(in, luma, cv::COLOR_BGRA2GRAY);
    cv::GaussianBlur(luma, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    cv::subtract(luma, blurred, detail, cv::noArray(), CV_16S);
    detail.convertTo(detail, CV_16S, amount);
    zero.create(detail.size(), CV_16S);
    zero.setTo(0);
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
    if (in.empty() || in.rows != m_sum.rows || in.cols != m_sum.cols) return;
    cv::add(m_sum, in, m_sum, cv::noArray(), CV_16U);
    ++m_count;
}

bool SampleAverage::finish(const Frame& dst) {
    cv::Mat out = frameMat(dst);
    if (m_count == 0 || out.rows != m_sum.rows || out.cols != m_sum.cols) return false;
    m_sum.convertTo(out, CV_8U, 1.0 / m_count);
    return true;
}

} // namespace tessary::FrameDrawing
