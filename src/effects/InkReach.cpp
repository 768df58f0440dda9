#include "effects/InkReach.h"

#include "platform/image/FrameMat.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

// The least difference in grey between ground and ink for the band to be measured at all.
constexpr double leastContrast = 40;

// How far past the last inked column of `ink` (one row, 0 or 255) an end moves, walking from
// `from` by `step` (+1 or -1) over at most `reach` columns: over ink, and over gaps of at most
// `gap` blank columns between ink.
int walk(const cv::Mat& ink, int from, int step, int reach, int gap) {
    int end = from, blank = 0;
    for (int i = 1; i <= reach; ++i) {
        const int c = from + step * i;
        if (c < 0 || c >= ink.cols) break;
        if (ink.at<std::uint8_t>(0, c) != 0) {
            end = c;
            blank = 0;
        } else if (++blank > gap) {
            break;
        }
    }
    return end;
}

// The widest gap that still lies between two glyphs of one word: half as wide again as the
// usual gap between the inked columns of [from, to) (most gaps in a run are between glyphs; a few
// are spaces between words). At least one column; with no gap inside, none is crossed.
int glyphSpacing(const cv::Mat& ink, int from, int to) {
    std::vector<int> gaps;
    int blank = 0;
    bool seenInk = false;
    for (int c = from; c < to; ++c) {
        if (ink.at<std::uint8_t>(0, c) != 0) {
            if (seenInk && blank > 0) gaps.push_back(blank);
            seenInk = true;
            blank = 0;
        } else {
            ++blank;
        }
    }
    if (gaps.empty()) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    return std::max(1, int(std::lround(1.5 * gaps[gaps.size() / 2])));
}

}  // namespace

std::optional<Rect> InkReach::boxOf(const Frame& still, const RecognizedLine& line, qsizetype from, qsizetype length) {
    const auto box = line.boundingBox(from, length);
    if (!box || box->isEmpty()) return box;
    const qsizetype size = qsizetype(std::min<std::size_t>(line.boxes.size(), std::size_t(line.text.size())));
    const auto boxAt = [&](qsizetype i) { return line.boxes[std::size_t(i)]; };
    // The next word: past the marks against the range, past the spaces, its first boxed glyph.
    double right = 1, left = 0;
    qsizetype i = from + length;
    while (i < size && !line.text[i].isSpace()) ++i;
    for (; i < size; ++i)
        if (!line.text[i].isSpace() && !boxAt(i).isEmpty()) {
            right = boxAt(i).minX();
            break;
        }
    i = from - 1;
    while (i >= 0 && i < size && !line.text[i].isSpace()) --i;
    for (; i >= 0 && i < size; --i)
        if (!line.text[i].isSpace() && !boxAt(i).isEmpty()) {
            left = boxAt(i).maxX();
            break;
        }
    return widen(still, *box, std::min(left, box->minX()), std::max(right, box->maxX()));
}

Rect InkReach::widen(const Frame& still, const Rect& box, double leftLimit, double rightLimit) {
    if (still.isNull() || box.isEmpty()) return box;
    const int w = still.width(), h = still.height();
    const int x0 = std::clamp(int(std::floor(box.minX() * w)), 0, w), x1 = std::clamp(int(std::ceil(box.maxX() * w)), 0, w);
    const int y0 = std::clamp(int(std::floor(box.minY() * h)), 0, h), y1 = std::clamp(int(std::ceil(box.maxY() * h)), 0, h);
    const int rows = y1 - y0;
    if (rows < 3 || x1 - x0 < 1) return box;
    // A box misses at most a glyph and the gap before it; a glyph is not wider than the line
    // is high.
    const int reach = rows + rows / 2;
    const int left = std::max(0, x0 - reach), right = std::min(w, x1 + reach);
    cv::Mat gray;
    cv::cvtColor(frameMat(still)(cv::Rect(left, y0, right - left, rows)), gray, cv::COLOR_BGRA2GRAY);

    // Ground and ink as the box shows them: its own threshold, and the ink is the lesser part.
    const cv::Mat inside = gray(cv::Rect(x0 - left, 0, x1 - x0, rows));
    cv::Mat light;
    const double level = cv::threshold(inside, light, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int lightCount = cv::countNonZero(light), total = int(inside.total());
    if (lightCount == 0 || lightCount == total) return box;
    cv::Mat dark;
    cv::bitwise_not(light, dark);
    const double lightMean = cv::mean(inside, light)[0], darkMean = cv::mean(inside, dark)[0];
    if (lightMean - darkMean < leastContrast) return box;
    const bool darkInk = 2 * lightCount >= total;
    // A glyph's edge is drawn in part-covered pixels, between ground and ink: halfway from the
    // ground to the threshold still counts as ink, so the end found is the edge, not the stem.
    const double ground = darkInk ? lightMean : darkMean, edge = (ground + level) / 2;

    cv::Mat ink, columns;
    cv::threshold(gray, ink, edge, 255, darkInk ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
    cv::reduce(ink, columns, 0, cv::REDUCE_MAX);
    const int gap = glyphSpacing(columns, x0 - left, x1 - left);
    // The columns the limits leave free: those wholly before the next word's first pixel and
    // after the previous word's last.
    const int firstFree = std::clamp(int(std::ceil(leftLimit * w)), 0, x0),
              lastFree = std::clamp(int(std::floor(rightLimit * w)) - 1, x1 - 1, w - 1);
    const int first = std::max(walk(columns, x0 - left, -1, reach, gap) + left, firstFree);
    const int last = std::min(walk(columns, x1 - 1 - left, +1, reach, gap) + left, lastFree);
    const double minX = std::min(box.minX(), double(first) / w), maxX = std::max(box.maxX(), double(last + 1) / w);
    return {minX, box.minY(), maxX - minX, box.height()};
}

}  // namespace tessary
