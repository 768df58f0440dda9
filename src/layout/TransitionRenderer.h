#pragma once

#include "layout/CutTransition.h"
#include "layout/SampledMotion.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

#include <array>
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
// size and reuses them, so drawing allocates nothing once the size has settled. One renderer
// serves one thread at a time; owners that draw on several threads hold one per thread.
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
    // Averages the source moved by each motion into dst (one motion: that moved picture).
    // Tiled motions are rewritten to read from a wrapped copy of the source.
    void averageMotions(const cv::Mat& src, const cv::Mat& dst, std::span<Motion> motions);
    // The source with enough of its wrapped continuation around it for every motion, the
    // motions moved onto it; the source itself when that would be more than a picture a side.
    const cv::Mat& tiledSource(const cv::Mat& src, std::span<Motion> motions);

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
    // A box blur of `radius` pixels along one axis; `border` is how the picture continues past
    // its edges (an OpenCV border type: wrap, replicate or constant transparent). src and dst
    // have one size and may be the same.
    void lineBlur(const cv::Mat& src, const cv::Mat& dst, double radius, bool horizontal, int border);
    // src moved right by dx pixels (edges repeated), into dst of its size; not in place.
    void shiftedHorizontally(const cv::Mat& src, const cv::Mat& dst, double dx);
    // Scaled about the centre by `scale` (edges clamped), from src into dst.
    static void scaledAboutCentre(const Frame& src, const Frame& dst, double scale);
    // A copy of the frame's pixels in m_source, sized like the frame.
    const Frame& source(const Frame& frame);
    Frame& scratch(Frame& slot, int width, int height);
    // The offsets and polar coordinates of every pixel centre around the frame's centre, and
    // the remap tables, for this size.
    void preparePolar(int width, int height);

    SampledMotion m_motion;  // the sampled kinds' averages
    Frame m_source;
    Frame m_work;
    Frame m_work2;
    cv::Mat m_strip;                // one band of a sampled picture
    cv::Mat m_sums;                 // 16-bit sums of that band over the samples
    cv::Mat m_padded;               // a picture with room for a blur past its edges (grows only)
    cv::Mat m_tiled, m_tiledView;   // a tiled picture's wrapped surroundings (grows only)
    cv::Mat m_sliceIn, m_sliceOut;  // one slice with transparent rows above and below
    cv::Mat m_mapX, m_mapY;
    cv::Mat m_table;                          // a per-byte lookup table, four channels
    cv::Mat m_table1;                         // the same for every channel alike
    cv::Mat m_alpha;                          // one channel of a picture
    cv::Mat m_offsetX, m_offsetY;             // each pixel centre's offset from the frame's centre, per size
    cv::Mat m_radius, m_angle;                // and its polar coordinates
    std::vector<float> m_turnCos, m_turnSin;  // the twirl's turn by distance
    int m_polarWidth = 0, m_polarHeight = 0;
    std::vector<int> m_columns, m_rows;  // pixellation: the source column and row of each pixel
    // The dark backdrop's block means, its blur, its block rows widened to the frame, the sums
    // of one block row and the blur's weights (all grow only).
    std::vector<float> m_dimBlocks, m_dimAcross, m_dimWide, m_dimKernel;
    std::vector<std::uint32_t> m_dimSums;
};

}  // namespace tessary
