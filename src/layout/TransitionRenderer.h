#pragma once

#include "layout/CutTransition.h"
#include "layout/RowBands.h"
#include "layout/SampledMotion.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace tessary {

// Draws the animated transitions at the start, the cuts and the end of an edit. It is the last
// step of an edited frame: the finished picture of output time t is passed through `apply`,
// which draws the first transition whose window holds t. The picture is one clip only (the
// outgoing one before the anchor, the incoming one after it), so every transition is an effect
// that rises to full strength at its anchor and falls away again.
//
// Progress x runs from -1 to 1 through the anchor (see PlacedTransition::progress); the strength
// is u = 1 - |x|. Sizes are given for a 1080-pixel short side and scale with the frame.
//
// Threads and memory: a renderer keeps the scratch pictures, maps and sums of its last frame
// size and reuses them, and draws with its own warps and filters rather than OpenCV's (which
// allocate on every call), so drawing allocates nothing once the size has settled. Its passes
// share their rows with a helper thread of its own when the process may use two cores. One
// renderer serves one thread at a time; owners that draw on several threads hold one per thread.
class TransitionRenderer {
public:
    TransitionRenderer();
    ~TransitionRenderer();
    TransitionRenderer(const TransitionRenderer&) = delete;
    TransitionRenderer& operator=(const TransitionRenderer&) = delete;

    // Draws the first active transition of `placed` (list order) over `frame`, in place, for
    // output time t. Returns false, with the frame untouched, when none is active.
    bool apply(const Frame& frame, double t, std::span<const PlacedTransition> placed);

    // Draws one transition at progress x over `frame`, in place; `moment` is the output time
    // (it seeds the glitch). A strength of at most 0.002, a frame 2 pixels wide or high or less,
    // or a progress that is not a finite number leave the frame untouched.
    void draw(const Frame& frame, const PlacedTransition& transition, double x, double moment);

    // Readies the renderer for the first kind of `placed` (list order) it has not yet readied at
    // width × height, by drawing it on a blank picture of that size on both sides of its anchor.
    // A kind's first frame otherwise pays for first touching its scratch pictures (tens of
    // milliseconds for a large frame), which a player can better spend while it has frames in
    // hand. Returns false, doing nothing, once every kind of `placed` is ready at that size; the
    // blank picture is let go then.
    bool prepare(std::span<const PlacedTransition> placed, int width, int height);

    // The glitch's generator: one step of a 64-bit linear congruential generator (wrapping),
    // and a draw in [0, 1) from a state.
    static std::uint64_t step(std::uint64_t h);
    static double draw01(std::uint64_t h);

    // The perspective map taking the corners of a width × height rectangle (top-left,
    // top-right, bottom-right, bottom-left) to the four points of `quad`, in that order.
    static cv::Matx33d rectangleToQuad(double width, double height, const std::array<Point, 4>& quad);

    // The number of sampled pictures averaged for the moving kinds at strength u.
    static int sampleCount(double u);

private:
    struct Motion;

    // Moving kinds: whip and lift (moved, then blurred along the motion) and the sampled ones.
    void whipOrLift(const Frame& frame, TransitionKind kind, double x, double d);
    void sampled(const Frame& frame, TransitionKind kind, double x, double d, double k);
    Motion motion(TransitionKind kind, double x, int width, int height) const;

    // Filter kinds.
    void glitched(const Frame& frame, double amount, double moment, double k);
    void flash(const Frame& frame, double u);
    void blurred(const Frame& frame, double u, double k);
    void faded(const Frame& frame, double u);
    void sliced(const Frame& frame, double x, double k);
    void pixellated(const Frame& frame, double u, double k);
    void twirled(const Frame& frame, double x, double k);
    void stretched(const Frame& frame, double u, double k);
    void kaleidoscope(const Frame& frame, double x);

    // The dark backdrop: src blurred (sigma 50k, edges clamped) at 22 % brightness, into dst.
    void dimmed(const Frame& src, const Frame& dst, double k);

    // Whole-picture passes (TransitionPasses.cpp), in the renderer's buffers, on two cores.
    // How a picture continues past its edges.
    enum class Edge { wrap, repeat, transparent };
    // The index of line position i (of `size`) after continuing past the ends; -1: transparent.
    static int continued(int i, int size, Edge edge);
    // src moved by `map` (source pixels to frame pixels), bilinear, into dst; not in place.
    void warped(const Frame& src, const Frame& dst, const cv::Matx33d& map, bool tiled, bool clamped);
    // src read at the points rowMap(y, xs, ys) gives for each row y of dst (it fills the row's
    // source x and y, one per pixel), bilinear, edges repeated, into dst; not in place. The rows
    // are mapped as they are drawn, on both cores, so no whole-picture map is written or read.
    template <class RowMap>
    void remapped(const Frame& src, const Frame& dst, const RowMap& rowMap) {
        remapRows(
            src, dst, [](const void* m, int y, float* xs, float* ys) { (*static_cast<const RowMap*>(m))(y, xs, ys); },
            &rowMap);
    }
    void remapRows(const Frame& src, const Frame& dst, void (*rowMap)(const void*, int, float*, float*), const void* map);
    // A box blur of `radius` pixels along one axis, the picture continued past its edges as
    // `edge` says; src and dst have one size and do not share memory.
    void lineBlur(const cv::Mat& src, const cv::Mat& dst, double radius, bool horizontal, Edge edge);
    // A Gaussian blur (edges repeated) with the colour (not alpha) scaled by `gain`; src and dst
    // have one size and do not share memory. Wide blurs are worked on blocks, narrow ones at
    // full size (smallGaussian).
    void gaussian(const Frame& src, const Frame& dst, double sigma, float gain = 1);
    void smallGaussian(const Frame& src, const Frame& dst, double sigma, float gain);
    static constexpr int kMaxSmallRadius = 12;  // 3 sigma of the widest full-size blur
    // The widest blur on the smallest blocks (2 pixels), whose buffers and kernel are the largest.
    static constexpr double kLargestBlockBuffersSigma = 5.99;

    // src moved right by dx pixels (edges repeated), into dst of its size; not in place.
    void shiftedHorizontally(const cv::Mat& src, const cv::Mat& dst, double dx);
    // Scaled about the centre by `scale` (edges clamped), from src into dst; not in place.
    void scaledAboutCentre(const Frame& src, const Frame& dst, double scale);
    // A copy of the frame's pixels in m_source, sized like the frame.
    const Frame& source(const Frame& frame);
    Frame& scratch(Frame& slot, int width, int height);
    // The angle of every pixel centre around the frame's centre, for this size.
    void prepareAngles(int width, int height);

    SampledMotion m_motion;  // the sampled kinds' averages, and every warp
    RowBands m_bands;        // the passes' second core
    Frame m_source;
    Frame m_work;
    Frame m_work2;
    cv::Mat m_sliceIn, m_sliceOut;            // one slice with transparent rows above and below
    cv::Mat m_table;                          // a per-byte lookup table, four channels
    cv::Mat m_table1;                         // the same for every channel alike
    cv::Mat m_alpha;                          // one channel of a picture
    cv::Mat m_angle;                          // each pixel centre's angle around the frame's centre, per size
    std::vector<float> m_turnCos, m_turnSin;  // the twirl's turn by distance
    int m_angleWidth = 0, m_angleHeight = 0;
    Frame m_blank;                                                     // what prepare() draws on
    std::bitset<std::size_t(TransitionKind::kaleido) + 1> m_prepared;  // kinds readied at the size below
    int m_preparedWidth = 0, m_preparedHeight = 0;
    std::array<std::vector<float>, RowBands::workers> m_rowX, m_rowY;  // one row of a remap's points per core
    std::vector<int> m_columns, m_rows;  // pixellation: the source column and row of each pixel
    // A wide Gaussian's block means, their blur across, the block rows widened to the frame and
    // the blur's weights; each frame column's two blocks and the second one's weight; per core,
    // the column sums of one block row and one block row continued past its ends (all grow only).
    std::vector<float> m_dimBlocks, m_dimAcross, m_dimWide, m_dimKernel;
    std::vector<int> m_dimColumns;
    std::vector<float> m_dimWeights;
    std::array<std::vector<std::uint32_t>, RowBands::workers> m_dimSums;
    std::array<std::vector<float>, RowBands::workers> m_dimLine;
    std::array<std::vector<std::uint32_t>, RowBands::workers> m_blurLine;   // one continued row per core
    std::vector<std::uint32_t> m_blurSums;                                  // a column blur's running sums
    std::array<std::vector<std::uint16_t>, RowBands::workers> m_smallSums;  // a row of a narrow blur's sums per core
};

}  // namespace tessary
