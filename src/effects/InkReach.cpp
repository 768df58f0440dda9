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
// How many times as wide as it is high a box is at least to hold several glyphs.
constexpr int packedRun = 2;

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

// The usual gap between the inked columns of [from, to): most gaps in a run are between glyphs,
// a few are spaces between words. Nothing when there is no gap inside.
std::optional<int> usualGap(const cv::Mat& ink, int from, int to) {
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
    if (gaps.empty()) return std::nullopt;
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

// A box in whole pixels of the still: columns [x0, x1), rows [y0, y1).
struct Pixels {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

Pixels pixelsOf(const Rect& box, int w, int h) {
    return {std::clamp(int(std::floor(box.minX() * w)), 0, w), std::clamp(int(std::ceil(box.maxX() * w)), 0, w),
            std::clamp(int(std::floor(box.minY() * h)), 0, h), std::clamp(int(std::ceil(box.maxY() * h)), 0, h)};
}

// How far an end moves past its box at most: a box misses at most a glyph and the gap before
// it, and a glyph is not wider than the line is high.
int reachOf(const Pixels& box) {
    const int rows = box.y1 - box.y0;
    return rows + rows / 2;
}

// Whether the ground around `box` is lighter than `level`: the grey just above and below it, where
// the glyphs are not. Glyphs a few pixels high, smoothed by scaling and a movie's encoding, can
// fill more of their box than the ground between them, so the lesser part of the box is not
// always the ink. Nothing when the box touches the still's top and bottom.
std::optional<bool> groundIsLight(const Frame& still, const Pixels& box, double level) {
    const cv::Mat picture = frameMat(still);
    std::vector<std::uint8_t> grey;
    cv::Mat row;
    for (const int y : {box.y0 - 2, box.y1 + 1}) {
        if (y < 0 || y >= picture.rows) continue;
        cv::cvtColor(picture(cv::Rect(box.x0, y, box.x1 - box.x0, 1)), row, cv::COLOR_BGRA2GRAY);
        grey.insert(grey.end(), row.begin<std::uint8_t>(), row.end<std::uint8_t>());
    }
    if (grey.empty()) return std::nullopt;
    std::nth_element(grey.begin(), grey.begin() + std::ptrdiff_t(grey.size() / 2), grey.end());
    return grey[grey.size() / 2] >= level;
}

// Which columns of a band of rows hold ink: the rows of a box, from column `left` on, with
// ground and ink told apart as the box shows them.
struct InkColumns {
    cv::Mat columns;  // one row: 255 where the column holds ink
    int left = 0;     // the still's column of the first
    // The widest gap an end crosses: half as wide again as the usual gap between the box's own
    // glyphs, at least one column; with no gap inside the box, none is crossed.
    int gap = 0;
    // The widest gap that joins the box to a word beside it: the usual gap. A space is wider
    // than that even where glyphs are a few pixels high and `gap` is not.
    int joinGap = 0;
    int reach = 0;  // reachOf() the box

    // `walk` in the still's columns, crossing gaps up to `widest`, over `reach` columns at most.
    int walkFrom(int column, int step, int widest) const { return walkFrom(column, step, widest, reach); }
    int walkFrom(int column, int step, int widest, int over) const {
        return walk(columns, column - left, step, over, widest) + left;
    }
    // Whether the ink runs from `column` on by `step` as far as `target`, with no gap wider than
    // `joinGap`.
    bool joins(int column, int step, int target) const { return step * (walkFrom(column, step, joinGap) - target) >= 0; }
    // The inked column of [from, to) furthest from `column`'s side (the last one for `step`
    // +1, the first for -1); `column` when there is none.
    int farthestInk(int column, int step, int from, int to) const {
        from = std::max(from, left);
        to = std::min(to, left + columns.cols);
        for (int c = step > 0 ? to - 1 : from; step > 0 ? c >= from : c < to; c -= step)
            if (columns.at<std::uint8_t>(0, c - left) != 0) return step > 0 ? std::max(column, c) : std::min(column, c);
        return column;
    }
};

// Where ink starts in grey, and on which side of it ink lies.
struct InkLevel {
    double edge = 0;
    bool dark = true;
    // `gray` with 255 where it holds ink.
    cv::Mat of(const cv::Mat& gray) const {
        cv::Mat inked;
        cv::threshold(gray, inked, edge, 255, dark ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
        return inked;
    }
};

// Ground and ink as `box` shows them: its own threshold, and the ink on the other side of it
// from the ground; nothing when the box shows no clear ground and ink.
std::optional<InkLevel> inkLevelOf(const Frame& still, const Pixels& box) {
    const int rows = box.y1 - box.y0;
    if (rows < 3 || box.x1 - box.x0 < 1) return std::nullopt;
    cv::Mat inside;
    cv::cvtColor(frameMat(still)(cv::Rect(box.x0, box.y0, box.x1 - box.x0, rows)), inside, cv::COLOR_BGRA2GRAY);
    cv::Mat light;
    const double level = cv::threshold(inside, light, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int lightCount = cv::countNonZero(light), total = int(inside.total());
    if (lightCount == 0 || lightCount == total) return std::nullopt;
    cv::Mat dark;
    cv::bitwise_not(light, dark);
    const double lightMean = cv::mean(inside, light)[0], darkMean = cv::mean(inside, dark)[0];
    if (lightMean - darkMean < leastContrast) return std::nullopt;
    const bool darkInk = groundIsLight(still, box, level).value_or(2 * lightCount >= total);
    // A glyph's edge is drawn in part-covered pixels, between ground and ink: halfway from the
    // ground to the threshold still counts as ink, so the end found is the edge, not the stem.
    const double ground = darkInk ? lightMean : darkMean;
    return InkLevel{(ground + level) / 2, darkInk};
}

// The ink of the rows of `box` between columns `left` and `right`; nothing when the box shows
// no clear ground and ink.
std::optional<InkColumns> inkColumns(const Frame& still, const Pixels& box, int left, int right) {
    const auto level = inkLevelOf(still, box);
    if (!level) return std::nullopt;
    cv::Mat gray;
    cv::cvtColor(frameMat(still)(cv::Rect(left, box.y0, right - left, box.y1 - box.y0)), gray, cv::COLOR_BGRA2GRAY);

    InkColumns ink;
    const cv::Mat inked = level->of(gray);
    cv::reduce(inked, ink.columns, 0, cv::REDUCE_MAX);
    ink.left = left;
    if (const auto usual = usualGap(ink.columns, box.x0 - left, box.x1 - left)) {
        ink.gap = std::max(1, int(std::lround(1.5 * *usual)));
        ink.joinGap = *usual;
    } else if (box.x1 - box.x0 >= packedRun * (box.y1 - box.y0)) {
        // Several glyphs with no blank column between any two: small type blurred by scaling
        // and a movie's encoding. A single blank column is as narrow as a gap between such
        // glyphs gets, where the recogniser read a space inside a key; a space is wider.
        ink.gap = ink.joinGap = 1;
    }
    ink.reach = reachOf(box);
    return ink;
}

// A word of a recognised line as the recogniser split it: its characters and their box.
struct Word {
    qsizetype start = 0, end = 0;
    Rect box;
};

std::vector<Word> wordsOf(const RecognizedLine& line) {
    const qsizetype size = qsizetype(std::min<std::size_t>(line.boxes.size(), std::size_t(line.text.size())));
    std::vector<Word> words;
    for (qsizetype i = 0; i < size;) {
        if (line.text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && !line.text[end].isSpace()) ++end;
        if (const auto box = line.boundingBox(i, end - i)) words.push_back({i, end, *box});
        i = end;
    }
    return words;
}

// `box` without the blank rows along its top and bottom: the engine may box small glyphs a few
// rows taller than their ink, and the margin about a box then reaches the line below or above.
Rect withoutBlankRows(const Frame& still, const Rect& box) {
    const int w = still.width(), h = still.height();
    const Pixels at = pixelsOf(box, w, h);
    const auto level = inkLevelOf(still, at);
    if (!level) return box;
    cv::Mat gray, rows;
    cv::cvtColor(frameMat(still)(cv::Rect(at.x0, at.y0, at.x1 - at.x0, at.y1 - at.y0)), gray, cv::COLOR_BGRA2GRAY);
    cv::reduce(level->of(gray), rows, 1, cv::REDUCE_MAX);
    int top = 0, bottom = rows.rows;
    while (top < bottom && rows.at<std::uint8_t>(top, 0) == 0) ++top;
    while (bottom > top && rows.at<std::uint8_t>(bottom - 1, 0) == 0) --bottom;
    if (top == bottom || (top == 0 && bottom == rows.rows)) return box;
    const double minY = std::max(box.minY(), double(at.y0 + top) / h), maxY = std::min(box.maxY(), double(at.y0 + bottom) / h);
    return Rect{box.minX(), minY, box.width(), maxY - minY};
}

// The box of [from, from + length) of `line`, in rows its glyphs' ink fills. Reading small
// text, the engine gives some glyphs the rows of the whole stretch it read, two or three times
// their height and over the lines above and below. Where the range holds at least three glyphs
// with boxes of their own, well under that, its rows are theirs, grown over the rows of ink
// that run on from them unbroken (the capitals and descenders among the glyphs with the
// shared rows); a blank row stops them, as one parts a line from the next.
std::optional<Rect> glyphBox(const Frame& still, const RecognizedLine& line, qsizetype from, qsizetype length) {
    const auto box = line.boundingBox(from, length);
    if (!box || box->isEmpty() || still.isNull()) return box;
    std::optional<Rect> own;
    int owned = 0, shared = 0;
    const qsizetype end = std::min(from + length, qsizetype(line.boxes.size()));
    for (qsizetype i = from; i < end; ++i) {
        const Rect& b = line.boxes[std::size_t(i)];
        if (b.isEmpty()) continue;
        if (b.minY() == box->minY() && b.maxY() == box->maxY()) {
            ++shared;
        } else {
            own = own ? own->unionWith(b) : b;
            ++owned;
        }
    }
    if (shared == 0 || owned < 3 || own->height() > 0.7 * box->height()) return withoutBlankRows(still, *box);
    const int w = still.width(), h = still.height();
    const Pixels all = pixelsOf(*box, w, h),
                 glyphs = pixelsOf(Rect{box->minX(), own->minY(), box->width(), own->height()}, w, h);
    const auto level = inkLevelOf(still, glyphs);
    if (!level) return box;
    cv::Mat gray, rows;
    cv::cvtColor(frameMat(still)(cv::Rect(all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0)), gray, cv::COLOR_BGRA2GRAY);
    cv::reduce(level->of(gray), rows, 1, cv::REDUCE_MAX);
    const auto inked = [&](int y) { return rows.at<std::uint8_t>(y - all.y0, 0) != 0; };
    int top = glyphs.y0, bottom = glyphs.y1;
    while (top > all.y0 && inked(top - 1)) --top;
    while (bottom < all.y1 && inked(bottom)) ++bottom;
    // Ink up to the shared rows' edge is another line's, or the glyphs' own reach that far.
    if (top == all.y0 || bottom == all.y1) return box;
    return Rect{box->minX(), double(top) / h, box->width(), double(bottom - top) / h};
}

}  // namespace

std::optional<Rect> InkReach::boxOf(const Frame& still, const RecognizedLine& line, qsizetype from, qsizetype length) {
    const auto box = glyphBox(still, line, from, length);
    if (!box || box->isEmpty() || still.isNull()) return box;
    const std::vector<Word> words = wordsOf(line);
    // The words before and after the range: those wholly before the word it starts in and
    // after the word it ends in (a mark against the range, such as a full stop, may be taken in).
    std::ptrdiff_t before = -1, after = std::ptrdiff_t(words.size());
    for (std::size_t k = words.size(); k-- > 0;) {
        if (words[k].start >= from + length) after = std::ptrdiff_t(k);
        if (words[k].end <= from && before < 0) before = std::ptrdiff_t(k);
    }
    const int w = still.width(), h = still.height();
    const Pixels at = pixelsOf(*box, w, h);
    const int reach = reachOf(at);
    const double lineLeft = words.empty() ? box->minX() : std::min(box->minX(), words.front().box.minX());
    const double lineRight = words.empty() ? box->maxX() : std::max(box->maxX(), words.back().box.maxX());
    // Past the glyph an end may have lost, the ink of glyphs the recogniser did not read at all
    // (the start of a key it read from the middle on), so long as they follow each other
    // closely; never further than about a dozen glyphs, so that a rule or another window's
    // ground of the ink's brightness in the same rows is not followed on.
    const int unread = reach + 12 * (at.y1 - at.y0);
    const int left = std::max(0, int(std::floor(lineLeft * w)) - unread);
    const int right = std::min(w, int(std::ceil(lineRight * w)) + unread);
    const auto ink = inkColumns(still, at, left, right);
    if (!ink) return box;
    const auto onward = [&](int column, int step) { return ink->walkFrom(column, step, ink->gap, unread); };

    // Each end moves over the ink that touches it. First over the rest of the word the range
    // ends in (the patterns left out a misread glyph of it, or a mark), as far as its glyphs
    // follow one another. Then a neighbouring word is another word only where a space parts
    // it from the range on the still: where the ink runs on into it with no wider gap than
    // between the range's own glyphs, the recogniser split one word in two (a misread glyph, a
    // space read where there is none) and the word is part of the item. Their boxes widen the
    // range's, but not its rows: a misread mark's box can be much taller than its glyph.
    //
    // First, a mark against either end (a comma, a full stop, a bracket) may have been handed
    // the end's glyph, boxed over the glyph beside it: the ink in the mark's box is taken,
    // whatever the gaps in it, but no further than an end may move (a misread mark's box can
    // also run on over the rest of the line).
    const auto markBox = [&](qsizetype at) -> std::optional<Pixels> {
        if (at < 0 || at >= qsizetype(line.boxes.size()) || at >= line.text.size() || !line.text[at].isPunct())
            return std::nullopt;
        const Rect& b = line.boxes[std::size_t(at)];
        if (b.isEmpty()) return std::nullopt;
        return pixelsOf(b, w, h);
    };
    int last = at.x1 - 1;
    if (const auto mark = markBox(from + length))
        last = ink->farthestInk(last, +1, last + 1, std::min(mark->x1, last + 1 + ink->reach));
    if (after > 0 && words[std::size_t(after - 1)].end > from + length) {
        const int rest = pixelsOf(words[std::size_t(after - 1)].box, w, h).x1 - 1 - last;
        if (rest > 0) last = ink->walkFrom(last, +1, ink->gap, rest);
    }
    for (std::ptrdiff_t k = after;; ++k) {
        if (k < std::ptrdiff_t(words.size())) {
            const Pixels next = pixelsOf(words[std::size_t(k)].box, w, h);
            if (ink->joins(last, +1, next.x0)) {
                last = std::max(last, next.x1 - 1);
                continue;
            }
            last = std::min(onward(last, +1), std::max(last, next.x0 - 1));
        } else {
            last = onward(last, +1);
        }
        break;
    }
    int first = at.x0;
    if (const auto mark = markBox(from - 1))
        first = ink->farthestInk(first, -1, std::max(mark->x0, first - ink->reach), first);
    if (before + 1 < std::ptrdiff_t(words.size()) && words[std::size_t(before + 1)].start < from) {
        const int rest = first - pixelsOf(words[std::size_t(before + 1)].box, w, h).x0;
        if (rest > 0) first = ink->walkFrom(first, -1, ink->gap, rest);
    }
    for (std::ptrdiff_t k = before;; --k) {
        if (k >= 0) {
            const Pixels previous = pixelsOf(words[std::size_t(k)].box, w, h);
            if (ink->joins(first, -1, previous.x1 - 1)) {
                first = std::min(first, previous.x0);
                continue;
            }
            first = std::max(onward(first, -1), std::min(first, previous.x1));
        } else {
            first = onward(first, -1);
        }
        break;
    }
    const double minX = std::min(box->minX(), double(first) / w), maxX = std::max(box->maxX(), double(last + 1) / w);
    return Rect{minX, box->minY(), maxX - minX, box->height()};
}

Rect InkReach::widen(const Frame& still, const Rect& box, double leftLimit, double rightLimit) {
    if (still.isNull() || box.isEmpty()) return box;
    const int w = still.width(), h = still.height();
    const Pixels at = pixelsOf(box, w, h);
    const int reach = reachOf(at);
    const auto ink = inkColumns(still, at, std::max(0, at.x0 - reach), std::min(w, at.x1 + reach));
    if (!ink) return box;
    // The columns the limits leave free: those wholly before the next word's first pixel and
    // after the previous word's last.
    const int firstFree = std::clamp(int(std::ceil(leftLimit * w)), 0, at.x0),
              lastFree = std::clamp(int(std::floor(rightLimit * w)) - 1, at.x1 - 1, w - 1);
    const int first = std::max(ink->walkFrom(at.x0, -1, ink->gap), firstFree);
    const int last = std::min(ink->walkFrom(at.x1 - 1, +1, ink->gap), lastFree);
    const double minX = std::min(box.minX(), double(first) / w), maxX = std::max(box.maxX(), double(last + 1) / w);
    return {minX, box.minY(), maxX - minX, box.height()};
}

}  // namespace tessary
