#include "layout/MotionBlur.h"

#include "layout/RowBands.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessary::MotionBlur {

int samples(double movement) {
    if (std::isnan(movement) || movement < 1.5) return 1;
    if (!std::isfinite(movement)) return maxSamples;
    return static_cast<int>(std::clamp(std::ceil(movement / 4), 3.0, double(maxSamples)));
}

int times(double around, double reach, int count, std::span<double> out) {
    if (out.empty()) return 0;
    if (count < 2) {
        out[0] = around;
        return 1;
    }
    const int n = std::min<int>(count, static_cast<int>(out.size()));
    for (int i = 0; i < n; ++i) out[i] = around - reach + 2 * reach * i / (count - 1);
    return n;
}

bool average(std::span<const Frame> samples, const Frame& dst) {
    if (dst.isNull()) return false;
    const auto n = static_cast<int>(std::min<std::size_t>(samples.size(), maxAveraged));
    for (int i = 0; i < n; ++i) {
        const Frame& s = samples[std::size_t(i)];
        if (s.isNull() || s.width() != dst.width() || s.height() != dst.height()) return false;
    }
    if (n == 0) {
        dst.clear();
        return true;
    }
    if (n == 1) {
        image::copy(samples[0], dst);
        return true;
    }

    // The frame is summed a band of rows at a time, every sample in turn, so the sums stay in
    // the cache and each sample is read from memory once. Reading every sample is bound by
    // memory, so the bands are shared with a second core (each thread sums into its own rows).
    const int rowValues = dst.width() * Frame::bytesPerPixel;
    const int bandRows = std::max(1, std::min(dst.height(), (48 * 1024) / (rowValues * 2) + 1));
    const std::size_t need = std::size_t(rowValues) * std::size_t(bandRows);
    const double scale = 1.0 / n;
    const int bands = (dst.height() + bandRows - 1) / bandRows;
    thread_local RowBands helper;  // one per calling thread: a RowBands serves one caller at a time
    helper.run(bands, 1, [&, n, rowValues, bandRows, need, scale](int from, int to, int) {
        thread_local std::vector<std::uint16_t> sums;
        if (sums.size() < need) sums.resize(need);
        for (int b = from; b < to; ++b) {
            const int y0 = b * bandRows, rows = std::min(bandRows, dst.height() - y0);
            for (int r = 0; r < rows; ++r) {
                std::uint16_t* sum = sums.data() + std::size_t(r) * rowValues;
                const std::uint8_t* first = samples[0].row(y0 + r);
                for (int i = 0; i < rowValues; ++i) sum[i] = first[i];
                for (int k = 1; k < n; ++k) {
                    const std::uint8_t* src = samples[std::size_t(k)].row(y0 + r);
                    for (int i = 0; i < rowValues; ++i) sum[i] = std::uint16_t(sum[i] + src[i]);
                }
            }
            // Rounded to the nearest value, once.
            const cv::Mat band(rows, rowValues, CV_16UC1, sums.data(), std::size_t(rowValues) * 2);
            cv::Mat out(rows, rowValues, CV_8UC1, dst.row(y0), std::size_t(dst.stride()));
            band.convertTo(out, CV_8U, scale);
        }
    });
    return true;
}

}  // namespace tessary::MotionBlur
