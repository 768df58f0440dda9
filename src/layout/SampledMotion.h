#pragma once

#include "layout/RowBands.h"
#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace tessary {

// One moved copy of a picture: where each source pixel lands in the frame.
struct PictureMotion {
    cv::Matx33d map = cv::Matx33d::eye();  // source pixels to frame pixels (pixel centres at integers)
    bool tiled = false;                    // the picture repeats without end; else transparent outside,
    bool clamped = false;                  // or, when set, its edge pixels continue outwards
};

// The average of a picture moved several ways: the motion blur of the sampled transitions.
//
// Every frame pixel averages its bilinear samples straight from the source, a row at a time in
// 16-bit sums, so no moved copy is ever made. Work is matched to how far the picture travels
// across the samples (the largest distance any point of the frame moves, in frame pixels):
// under half a pixel one sample is drawn; otherwise samples about 1.5 pixels apart, never more
// than given, and each span of 16 pixels of a row takes only as many of them as its own travel
// needs (nothing moves at the centre of a zoom), all of them where the picture is shrunken;
// past 24 pixels of travel the samples are taken at half the resolution and the average is
// enlarged bilinearly, which the blur of that much motion hides (a shrunken picture is then
// read from a copy averaged down to half size, so that its detail does not alias, and the part
// of the frame that moves too little to hide half size is averaged again at full size; a turned
// card, shrunken across its turn only, always reads the source itself).
// Against the average of every given sample at full size this differs by under 2 levels
// on average (tested).
//
// Threads and memory: bands of rows are shared with one helper thread of this object's own when the
// process may use two cores or more; buffers are kept for the last size, so nothing is allocated
// once the size has settled. One object serves one caller at a time.
class SampledMotion {
public:
    SampledMotion() = default;
    SampledMotion(const SampledMotion&) = delete;
    SampledMotion& operator=(const SampledMotion&) = delete;

    // dst (the frame's size) = the average of src moved by each motion; src and dst must not
    // share memory. Up to 32 motions, in the order they are sampled in time.
    void average(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions);

    // The same average laid over dst (premultiplied), which is touched only where the moved
    // picture may cover it: where every motion leaves the picture transparent outside, only the
    // columns of each row that some sample may reach are worked, so a turned card that covers
    // a narrow strip costs that strip.
    void averageOver(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions);

    // The samples and scale average() picks for these motions over a frame of this size.
    // sourceHalves: the source's width and height are even.
    struct Plan {
        int samples = 1;
        int step = 1;             // 1: full size; 2: half
        bool halfSource = false;  // the samples read the source averaged down to half size
        cv::Rect sharp;           // with it, the frame pixels averaged again at full size
    };
    static Plan plan(std::span<const PictureMotion> motions, int width, int height, bool sourceHalves = true);

    struct Job;        // one average's inputs and buffers (the implementation's)
    struct SourceMap;  // a frame-to-source map (the implementation's)
    struct Pass;       // one grid of averages (the implementation's)

private:
    void draw(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions, bool over);
    void runRows(void (*rowFn)(const Job&, int from, int to, int worker), int rows);

    std::vector<std::uint16_t> m_sums[RowBands::workers];   // one row of sums per worker
    std::vector<std::uint32_t> m_line[RowBands::workers];   // one row of a vertical blend per worker
    std::vector<std::uint32_t> m_spans[RowBands::workers];  // the samples of each span of a row per worker
    std::vector<std::uint32_t> m_out[RowBands::workers];    // one row of finished pixels per worker
    Frame m_half;                                           // the average at half size
    std::vector<int> m_halfCover;                           // per row of m_half, the columns not 0
    Frame m_halfSource;                                     // the source averaged down to half size
    const Job* m_job = nullptr;                             // the average being made
    RowBands m_bands;
};

}  // namespace tessary
