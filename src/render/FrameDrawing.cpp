#include "render/FrameDrawing.h"

#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

namespace tessary::FrameDrawing {

void drawZoomed(const Frame& src, const Frame& dst, const Rect& panel, const ZoomView& view) {
    if (src.isNull() || dst.isNull() || panel.width() <= 0 || panel.height() <= 0) return;
    const Rect a = ZoomMath::zoomedArea(view.focus, view.scale);
    const Rect s{panel.minX() + a.minX() * panel.width(), panel.minY() + a.minY() * panel.height(),
                 a.width() * panel.width(), a.height() * panel.height()};
    // Frames are opaque, so replacing the panel is the same as drawing over it, at less cost.
    image::drawScaled(src, s, dst, panel, 1, BlendMode::copy);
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
