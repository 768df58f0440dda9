/*
 * Turns a recorded pointer track into ready-to-query paths, then answers position queries and
 * draws the pointer from them. `make` checks the sample lengths once and fills the smoothed,
 * camera and last-move arrays in parallel with the samples, so one subscript from `index` serves
 * them all. `render` works out position, opacity, blur motion and size in recorded coordinates,
 * applies the map, and only then converts to pixels and draws into the clipped part of the frame.
 * Apart from the blur buffers of each thread, a finished timeline holds no changing state.
 */
#include "capture/CursorTimeline.h"

#include "document/EditDocument.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace tessary {
namespace {

constexpr double kDrawTau = 0.07;
constexpr double kCameraTau = 0.22;
// Compared per axis, in fractions of the canvas: 0.4 is a move across two fifths of it between
// neighbouring samples.
constexpr float kJump = 0.4f;
constexpr float kStill = 0.0004f;
constexpr double kLongestGap = 0.25;
constexpr double kClickLife = 0.5;

// One forward and one backward pass of exponential smoothing with time constant tau; pairs
// marked as jumps are left alone in both directions.
template <class IsJump>
void forwardBackward(std::vector<double>& out, const std::vector<double>& t, double tau, IsJump isJump) {
    // With fewer than two samples there is no pair to smooth, and `n - 1` below would wrap around
    // for an empty vector.
    const std::size_t n = out.size();
    if (n < 2) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (isJump(i)) continue;
        // The longer the gap, the more of the new sample survives: a gap equal to tau gives a =
        // 0.37, so the value goes 63% of the way to it. Equal or backward times give a = 1, and
        // the later sample takes over the earlier value.
        const double a = std::exp(-std::max(t[i + 1] - t[i], 0.0) / tau);
        out[i + 1] = out[i] + (1 - a) * (out[i + 1] - out[i]);
    }
    // Runs on the output of the first pass, from the second-last sample down to the first. The
    // forward pass makes the path trail the pointer; the same filter in reverse pulls it ahead
    // again, so the lags largely cancel.
    for (std::size_t i = n - 1; i-- > 0;) {
        if (isJump(i)) continue;
        const double a = std::exp(-std::max(t[i + 1] - t[i], 0.0) / tau);
        out[i] = out[i + 1] + (1 - a) * (out[i] - out[i + 1]);
    }
}

std::vector<double> widened(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// Hidden samples take the last visible value (a hidden beginning the first visible one).
std::vector<double> held(const std::vector<float>& values, const std::vector<bool>& visible) {
    std::vector<double> out = widened(values);
    // Starting from the first visible value fills a hidden beginning backwards. With nothing
    // visible the raw values stay, and `cameraPoint` gives no position for such a track.
    const auto first = std::find(visible.begin(), visible.end(), true);
    if (first == visible.end()) return out;
    double last = out[std::size_t(first - visible.begin())];
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (visible[i]) last = out[i];
        else out[i] = last;
    }
    return out;
}

// Per-thread memory of the pointer's motion blur; it only grows.
struct BlurScratch {
    cv::Mat layer, turned, blurred;
};

BlurScratch& blurScratch() {
    thread_local BlurScratch s;
    return s;
}

Rect pixelsOf(const Rect& fraction, const Frame& frame) {
    return {fraction.minX() * frame.width(), fraction.minY() * frame.height(),
            fraction.standardized().width() * frame.width(), fraction.standardized().height() * frame.height()};
}

// Draws `picture` into `target` at `placement` (target pixels), blurred along `direction`
// (pixels, its length is the motion) with a box of ± `radius`, at `opacity`. The picture is
// drawn upright into a small layer, turned so the motion runs along x, blurred there, turned
// back and drawn over the target.
void drawBlurred(const Frame& picture, const Rect& placement, Point direction, double radius, double opacity,
                 const Frame& target) {
    BlurScratch& s = blurScratch();
    const double angle = std::atan2(direction.y, direction.x);
    // The diagonal lets the picture turn by any angle without losing its corners, and the radius
    // on both sides leaves room for the smear. A 30 × 40 picture with radius 10 needs 50 + 20 + 4
    // = 74 pixels.
    const double reach = std::hypot(placement.width(), placement.height()) + 2 * radius + 4;
    const int side = int(std::ceil(reach));
    if (side <= 0 || side > 8192) return;
    // The three buffers are always created together as equal squares, so checking one of them is
    // enough.
    if (s.layer.rows < side || s.layer.cols < side) {
        s.layer.create(side, side, CV_8UC4);
        s.turned.create(side, side, CV_8UC4);
        s.blurred.create(side, side, CV_8UC4);
    }
    cv::Mat layer = s.layer(cv::Rect(0, 0, side, side));
    cv::Mat turned = s.turned(cv::Rect(0, 0, side, side));
    cv::Mat blurred = s.blurred(cv::Rect(0, 0, side, side));
    // The buffers keep the pixels of earlier calls and the picture covers just the middle, so
    // leftovers would show around it without this.
    layer.setTo(cv::Scalar::all(0));
    // The row step is that of the whole scratch buffer, which can be wider than `side`, so it has
    // to be passed on instead of being derived from the width.
    const Frame layerFrame = Frame::wrap(layer.data, side, side, int(layer.step), nullptr);
    // The picture centred in the layer.
    const double ox = (side - placement.width()) / 2, oy = (side - placement.height()) / 2;
    image::drawScaled(picture, layerFrame, Rect(ox, oy, placement.width(), placement.height()), 1, BlendMode::copy);
    const cv::Point2f centre(float(side) / 2, float(side) / 2);
    // OpenCV turns counterclockwise for positive angles while `atan2` with y pointing down counts
    // clockwise, so turning by `angle` cancels it: motion straight down, 90°, ends up pointing
    // right.
    const cv::Mat toAxis = cv::getRotationMatrix2D(centre, angle * 180 / CV_PI, 1);
    cv::warpAffine(layer, turned, toAxis, turned.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    // An odd width keeps the box centred, so the picture doesn't shift: radius 7.4 gives r = 7 and
    // 15 pixels. The minimum is 3 pixels.
    const int r = std::max(1, int(std::lround(radius)));
    cv::blur(turned, blurred, cv::Size(2 * r + 1, 1), cv::Point(-1, -1), cv::BORDER_CONSTANT);
    const cv::Mat back = cv::getRotationMatrix2D(centre, -angle * 180 / CV_PI, 1);
    // Size and type already match, so OpenCV writes into the existing memory and `layerFrame`
    // shows the result.
    cv::warpAffine(blurred, layer, back, layer.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    image::drawScaled(layerFrame, target, Rect(placement.x() - ox, placement.y() - oy, side, side), opacity);
}

}  // namespace

std::optional<CursorTimeline> CursorTimeline::make(CursorTrack track) {
    const std::size_t n = track.t.size();
    if (n == 0 || track.x.size() != n || track.y.size() != n || track.s.size() != n || track.k.size() != n ||
        track.v.size() != n)
        return std::nullopt;

    CursorTimeline timeline;
    const auto& t = track.t;
    const auto& x = track.x;
    const auto& y = track.y;
    const auto& v = track.v;

    timeline.m_lastMove.resize(n);
    timeline.m_lastMove[0] = t[0];
    for (std::size_t i = 1; i < n; ++i) {
        // Each sample is compared with its direct neighbour, so a drift below the threshold at
        // every step counts as resting. Appearing or disappearing counts as a move.
        const bool still = v[i] == v[i - 1] && std::abs(x[i] - x[i - 1]) < kStill && std::abs(y[i] - y[i - 1]) < kStill;
        timeline.m_lastMove[i] = still ? timeline.m_lastMove[i - 1] : t[i];
    }

    // A jump is judged on the raw values of both coordinates, whichever one is smoothed.
    auto isJump = [&](std::size_t i) { return std::abs(x[i] - x[i + 1]) > kJump || std::abs(y[i] - y[i + 1]) > kJump; };
    timeline.m_smoothX = widened(x);
    timeline.m_smoothY = widened(y);
    forwardBackward(timeline.m_smoothX, t, kDrawTau, isJump);
    forwardBackward(timeline.m_smoothY, t, kDrawTau, isJump);

    timeline.m_hasVisible = std::find(v.begin(), v.end(), true) != v.end();

    // Hidden stretches are already filled with held values here, so the camera path glides through
    // jumps instead of breaking at them.
    auto never = [](std::size_t) { return false; };
    auto clamp01 = [](std::vector<double>& values) {
        for (double& value : values) value = value <= 0 ? 0 : value > 1 ? 1 : value;
    };
    timeline.m_cameraX = held(x, v);
    timeline.m_cameraY = held(y, v);
    forwardBackward(timeline.m_cameraX, t, kCameraTau, never);
    forwardBackward(timeline.m_cameraY, t, kCameraTau, never);
    clamp01(timeline.m_cameraX);
    clamp01(timeline.m_cameraY);

    // `t`, `x`, `y` and `v` refer into `track`, so the move must follow the last pass that reads
    // them.
    timeline.m_track = std::move(track);
    return timeline;
}

int CursorTimeline::index(double time) const {
    const auto& t = m_track.t;
    const int n = int(t.size());
    // Written as a negation so that a NaN time also lands on the first sample.
    if (n <= 1 || !(time > t[0])) return 0;
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        // Rounding up is needed for progress: with two candidates left, rounding down would set
        // `lo` to itself forever. For times 0, 1, 2 and time 1.5 the search tries 1, then 2, and
        // returns 1. Of equal times the last one wins.
        const int mid = (lo + hi + 1) / 2;
        if (time >= t[std::size_t(mid)]) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

Point CursorTimeline::interpolated(int i, double time, const std::vector<double>& xs, const std::vector<double>& ys,
                                   bool sameVisibility) const {
    const auto& t = m_track.t;
    const std::size_t a = std::size_t(i), b = a + 1;
    const Point p{xs[a], ys[a]};
    if (b >= t.size() || !sameVisibility) return p;
    const double d = t[b] - t[a];
    if (!(d > 0 && d < kLongestGap)) return p;
    // Clamping holds the first sample for earlier times. A time that is not finite must not reach
    // the division, since NaN would pass through the clamp.
    const double f = std::isfinite(time) ? std::clamp((time - t[a]) / d, 0.0, 1.0) : 0.0;
    const Point q{xs[b], ys[b]};
    return p + (q - p) * f;
}

Point CursorTimeline::point(double time, bool smooth) const {
    const int i = index(time);
    const std::size_t a = std::size_t(i);
    const bool same = a + 1 < m_track.v.size() && m_track.v[a] == m_track.v[a + 1];
    if (smooth) return interpolated(i, time, m_smoothX, m_smoothY, same);
    // The raw samples, widened only where they are read.
    const auto& t = m_track.t;
    const Point p{double(m_track.x[a]), double(m_track.y[a])};
    if (a + 1 >= t.size() || !same) return p;
    const double d = t[a + 1] - t[a];
    if (!(d > 0 && d < kLongestGap)) return p;
    const double f = std::isfinite(time) ? std::clamp((time - t[a]) / d, 0.0, 1.0) : 0.0;
    const Point q{double(m_track.x[a + 1]), double(m_track.y[a + 1])};
    return p + (q - p) * f;
}

std::optional<Point> CursorTimeline::cameraPoint(double time) const {
    if (!m_hasVisible) return std::nullopt;
    return interpolated(index(time), time, m_cameraX, m_cameraY, true);
}

bool CursorTimeline::render(const Frame& frame, double sourceTime, double outputTime, const EditDocument& document,
                            const CursorSettings& settings, const Rect& clip, const std::optional<PointMap>& map,
                            CursorRenderer& renderer) const {
    if (settings.hidden || frame.isNull() || !std::isfinite(sourceTime)) return false;
    const int i = index(sourceTime);
    const std::size_t at = std::size_t(i);
    const bool visible = m_track.v[at];
    Point P = point(sourceTime, settings.smooth);

    // A pointer off the captured area is drawn only near the screen's edge, pulled onto it.
    if (!visible) {
        // The position is still in recorded coordinates here, so it is tested against the recorded
        // area when there is a map. On an area from 0 to 1, x = 1.03 is within the 5% margin and
        // is pulled to 0.988; x = 1.06 draws nothing.
        const Rect R = (map ? map->recordedArea() : clip).standardized();
        const double gx = 0.05 * R.width(), gy = 0.05 * R.height();
        if (!(P.x >= R.minX() - gx && P.x <= R.maxX() + gx && P.y >= R.minY() - gy && P.y <= R.maxY() + gy)) return false;
        P.x = std::min(std::max(P.x, R.minX()), R.maxX() - 0.012 * R.width());
        P.y = std::min(std::max(P.y, R.minY()), R.maxY() - 0.02 * R.height());
    }

    // Near the end of a looping edit the pointer glides back to where it stands at the start.
    if (settings.loop && std::isfinite(outputTime)) {
        const double D = document.outputDuration();
        const double r = D - outputTime;
        // The glide takes a quarter of the edit, at most one second. A 2-second edit has W = 0.5;
        // with 0.25 s left, e is 0.5 and the pointer is halfway to its starting place. Past the
        // end e stays 1.
        const double W = std::min(0.25 * D, 1.0);
        if (W > 0 && r < W) {
            double e = 1 - std::max(r, 0.0) / W;
            e = e * e * (3 - 2 * e);
            const Point Q = point(document.sourceTime(0), settings.smooth);
            P = P + (Q - P) * e;
        }
    }

    double A = 1;
    if (settings.hideWhenIdle) {
        const double idle = sourceTime - m_lastMove[at];
        // Full opacity for 1.5 s of rest, then a linear fade over 0.35 s: 0.5 at 1.675 s, and 0
        // from 1.85 s.
        A = idle < 1.5 ? 1 : std::max(0.0, 1 - (idle - 1.5) / 0.35);
    }

    const auto kind = static_cast<CursorKind>(m_track.k[at] <= 2 ? m_track.k[at] : 0);
    double S = m_track.s[at];

    // The motion over ±h seconds, for the blur; none across a jump of a quarter canvas.
    Point motion{0, 0};
    // At full strength h is 45 ms, so the blur spans 90 ms of recorded motion; the loop glide adds
    // nothing to it.
    const double h = (std::isfinite(settings.motionBlur) ? std::clamp(settings.motionBlur, 0.0, 1.0) : 0.0) * 0.045;
    if (h > 0 && visible) {
        Point a1 = point(sourceTime - h, settings.smooth), a2 = point(sourceTime + h, settings.smooth);
        if (map) {
            a1 = map->map(a1);
            a2 = map->map(a2);
        }
        motion = a2 - a1;
        if (!(std::abs(motion.x) < 0.25 && std::abs(motion.y) < 0.25)) motion = {0, 0};
    }

    if (map) {
        // Mapping waits until here because the edge test and the loop glide above work in recorded
        // coordinates.
        P = map->map(P);
        S *= map->sizeFactor();
    }

    const double Wpx = frame.width(), Hpx = frame.height();
    const double unit = settings.size * S * Wpx;  // frame pixels per pointer point
    if (!(unit > 0) || !std::isfinite(unit) || !(A > 0.01) || !isFinite(P)) return false;
    const Point anchor{P.x * Wpx, P.y * Hpx};

    // Everything is drawn inside the screen's rectangle only.
    const Rect clipPixels = pixelsOf(clip, frame).integral().intersection(frame.bounds());
    if (clipPixels.isEmpty() || !isFinite(clipPixels)) return false;
    // Drawing into this view changes `frame` itself and is cut at its borders; positions must have
    // `origin` subtracted from now on.
    const Frame area = frame.view(clipPixels);
    const Point origin = clipPixels.origin;

    bool drew = false;
    if (settings.clickEffect != ClickEffect::none) {
        if (const auto effects = renderer.effects()) {
            const Frame& base = settings.clickEffect == ClickEffect::circle ? effects->disc : effects->ring;
            // Every mark is centred on the pointer's present position, not on where the click
            // happened.
            for (const double c : m_track.clicks) {
                const double age = sourceTime - c;
                if (!(age >= 0 && age < kClickLife)) continue;
                // Falls from 1 to 0 over exactly `kClickLife`, so the two must change together. At
                // age 0.25 F is 0.5, the disc has shrunk from 20 to 16 points and the ring has
                // grown from 6 to 28.5.
                const double F = 1 - 2 * age;
                const double radius = settings.clickEffect == ClickEffect::circle ? unit * (20 - 16 * age)
                                                                                  : unit * (6 + 30 * (1 - F * F));
                const Rect mark(anchor.x - radius - origin.x, anchor.y - radius - origin.y, 2 * radius, 2 * radius);
                image::drawScaled(base, area, mark, A * F);
                drew = true;
            }
        }
    }

    const auto picture = renderer.picture(settings.style, settings.alwaysPointer ? CursorKind::arrow : kind);
    if (picture && picture->image) {
        const Rect placed = picture->placement(anchor, unit).offsetBy(-origin.x, -origin.y);
        const double opacity = A < 0.999 ? A : 1.0;
        const Point shift{motion.x * Wpx, motion.y * Hpx};
        const double M = std::hypot(shift.x, shift.y);
        // Motion up to 3 pixels on a 1080-pixel-high frame is drawn sharp. Beyond that the box
        // spans the whole motion: 40 pixels give radius 20, capped at a fifth of the frame height.
        if (M > Hpx * 3 / 1080) drawBlurred(picture->image, placed, shift, std::min(0.2 * Hpx, 0.5 * M), opacity, area);
        else image::drawScaled(picture->image, area, placed, opacity);
        drew = true;
    }
    return drew;
}

}  // namespace tessary
