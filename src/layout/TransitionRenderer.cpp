#include "layout/TransitionRenderer.h"

#include "layout/DesktopGeometry.h"
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// How the moving kinds are drawn: whip and lift move the picture with one warp (wrapped at the
// edges, since the picture is tiled, so moving it never uncovers empty space). The sampled kinds
// average their moved copies with SampledMotion, which samples the source straight into sums,
// with as many samples and at the size the distance travelled needs; a single warp is its
// one-sample case.

namespace tessary {

struct TransitionRenderer::Motion {
    cv::Matx33d map = cv::Matx33d::eye();  // source pixels to frame pixels
    bool tiled = false;
    bool perspective = false;
};

namespace {

constexpr int kSamples = 20;

cv::Matx33d translation(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }
cv::Matx33d aboutCentre(const cv::Matx33d& m, double cx, double cy) {
    return translation(cx, cy) * m * translation(-cx, -cy);
}
cv::Matx33d scaling(double s) { return {s, 0, 0, 0, s, 0, 0, 0, 1}; }
// A turn that looks counter-clockwise on screen (y grows downward in frame pixels).
cv::Matx33d turning(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, 0, -s, c, 0, 0, 0, 1};
}

cv::Mat mat(const Frame& f) { return frameMat(f); }

}  // namespace

TransitionRenderer::TransitionRenderer() = default;
TransitionRenderer::~TransitionRenderer() = default;

std::uint64_t TransitionRenderer::step(std::uint64_t h) { return h * 6364136223846793005ULL + 1442695040888963407ULL; }

double TransitionRenderer::draw01(std::uint64_t h) { return double((h >> 33) % 10000) / 10000.0; }

int TransitionRenderer::sampleCount(double u) { return u < 0.04 ? 1 : kSamples; }

bool TransitionRenderer::apply(const Frame& frame, double t, std::span<const PlacedTransition> placed) {
    for (const PlacedTransition& transition : placed) {
        const std::optional<double> x = transition.progress(t);
        if (!x) continue;
        draw(frame, transition, *x, t);
        return true;
    }
    return false;
}

void TransitionRenderer::draw(const Frame& frame, const PlacedTransition& transition, double x, double moment) {
    if (frame.isNull() || !std::isfinite(x)) return;
    const double u = 1 - std::abs(x);
    const int W = frame.width(), H = frame.height();
    if (u <= 0.002 || W <= 2 || H <= 2) return;
    const double k = std::min(W, H) / 1080.0;
    double h = transition.place == CutTransition::Place::cut ? transition.length / 2 : transition.length;
    if (!std::isfinite(h)) h = 0;
    // The progress that passes in 0.02 s: the window the motion blur samples.
    const double d = 0.02 / std::max(h, 0.05);

    switch (transition.kind) {
    case TransitionKind::whip:
    case TransitionKind::lift: whipOrLift(frame, transition.kind, x, d); return;
    case TransitionKind::zoom:
    case TransitionKind::spin:
    case TransitionKind::flip:
    case TransitionKind::pull:
    case TransitionKind::tumble: sampled(frame, transition.kind, x, d, k); return;
    case TransitionKind::glitch: glitched(frame, u, moment, k); return;
    case TransitionKind::flash: flash(frame, u); return;
    case TransitionKind::blur: blurred(frame, u, k); return;
    case TransitionKind::fade: faded(frame, u); return;
    case TransitionKind::slices: sliced(frame, x, k); return;
    case TransitionKind::pixels: pixellated(frame, u, k); return;
    case TransitionKind::twirl: twirled(frame, x, k); return;
    case TransitionKind::stretch: stretched(frame, u, k); return;
    case TransitionKind::kaleido: kaleidoscope(frame, x); return;
    }
}

bool TransitionRenderer::prepare(std::span<const PlacedTransition> placed, int width, int height) {
    if (width != m_preparedWidth || height != m_preparedHeight) {
        m_prepared.reset();
        m_preparedWidth = width;
        m_preparedHeight = height;
    }
    const auto next = std::find_if(placed.begin(), placed.end(),
                                   [&](const PlacedTransition& p) { return !m_prepared.test(std::size_t(p.kind)); });
    if (next == placed.end() || width <= 0 || height <= 0) {
        m_blank = Frame();
        return false;
    }
    if (m_blank.isNull() || m_blank.width() != width || m_blank.height() != height) {
        m_blank = Frame::allocate(width, height);
        if (m_blank.isNull()) return false;
        image::fill(m_blank, Color::black());
    }
    // The two sides differ in what they read and at which size (a card turning in or out).
    for (const double x : {-0.5, 0.5}) draw(m_blank, *next, x, 0);
    // Blur and twirl widen their blur from nothing, through the one that needs the most memory.
    if (next->kind == TransitionKind::blur || next->kind == TransitionKind::twirl)
        gaussian(m_blank, scratch(m_work, width, height), kLargestBlockBuffersSigma);
    m_prepared.set(std::size_t(next->kind));
    return true;
}

cv::Matx33d TransitionRenderer::rectangleToQuad(double width, double height, const std::array<Point, 4>& q) {
    // The unit square to the quad in closed form (no equations solved, nothing allocated),
    // after the rectangle is scaled down to the unit square.
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dx3 = q[0].x - q[1].x + q[2].x - q[3].x;
    const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y, dy3 = q[0].y - q[1].y + q[2].y - q[3].y;
    double g = 0, h = 0;
    const double det = dx1 * dy2 - dx2 * dy1;
    if ((dx3 != 0 || dy3 != 0) && det != 0) {
        g = (dx3 * dy2 - dx2 * dy3) / det;
        h = (dx1 * dy3 - dx3 * dy1) / det;
    }
    const cv::Matx33d square{q[1].x - q[0].x + g * q[1].x,
                             q[3].x - q[0].x + h * q[3].x,
                             q[0].x,
                             q[1].y - q[0].y + g * q[1].y,
                             q[3].y - q[0].y + h * q[3].y,
                             q[0].y,
                             g,
                             h,
                             1};
    return square * cv::Matx33d{1 / width, 0, 0, 0, 1 / height, 0, 0, 0, 1};
}

TransitionRenderer::Motion TransitionRenderer::motion(TransitionKind kind, double x, int width, int height) const {
    const double W = width, H = height, cx = W / 2, cy = H / 2;
    const double u = 1 - std::abs(x);
    const double s = x < 0 ? -1 : 1;
    const double c = s * u * u * u;
    Motion m;
    switch (kind) {
    case TransitionKind::whip:
        // The outgoing picture leaves to the left, the incoming one arrives from the right.
        m.tiled = true;
        m.map = translation(0.85 * W * c, 0);
        break;
    case TransitionKind::lift:
        // The outgoing picture leaves upwards, the incoming one rises from below.
        m.tiled = true;
        m.map = translation(0, 0.85 * H * c);
        break;
    case TransitionKind::zoom: m.map = aboutCentre(scaling(1 + 1.6 * u * u * u), cx, cy); break;
    case TransitionKind::spin:
        m.tiled = true;
        m.map = aboutCentre(scaling(1 + 1.3 * u * u) * turning(0.7 * std::numbers::pi * c), cx, cy);
        break;
    case TransitionKind::pull:
        // The outgoing picture shrinks away, the incoming one arrives from large.
        m.tiled = true;
        m.map = aboutCentre(scaling(x < 0 ? 1 / (1 + 3.5 * u * u * u) : 1 + 2.5 * u * u * u), cx, cy);
        break;
    case TransitionKind::flip:
    case TransitionKind::tumble: {
        // A perspective turn of the card, stopped short of edge-on so it never becomes a line.
        const double a = std::min(90 * std::pow(u, 1.5), 89.6);
        Tilt tilt;
        tilt.yaw = kind == TransitionKind::flip ? -s * a : 0;
        tilt.pitch = kind == TransitionKind::tumble ? s * a : 0;
        tilt.scale = 1 - 0.2 * std::sin(u * std::numbers::pi / 2);
        const Point centre{cx, cy};
        const double distance = 1.4 * std::max(W, H);
        const std::array<Point, 4> corners{Point{0, 0}, Point{W, 0}, Point{W, H}, Point{0, H}};
        std::array<Point, 4> to;
        for (std::size_t i = 0; i < 4; ++i) to[i] = tilt.project(corners[i], centre, distance);
        m.perspective = true;
        m.map = rectangleToQuad(W, H, to);
        break;
    }
    default: break;
    }
    return m;
}

void TransitionRenderer::whipOrLift(const Frame& frame, TransitionKind kind, double x, double d) {
    const bool whip = kind == TransitionKind::whip;
    const double S = whip ? frame.width() : frame.height();
    const double k = std::min(frame.width(), frame.height()) / 1080.0;
    const double u = 1 - std::abs(x);
    auto offset = [S](double y) {
        y = std::clamp(y, -1.0, 1.0);
        const double sign = y < 0 ? -1 : 1;
        const double rest = 1 - std::abs(y);
        return sign * rest * rest * rest * 0.85 * S;
    };
    // How far the picture travels within the blur window; straddling the anchor, where the
    // direction flips, it is half the full throw at this strength.
    double b = std::abs(offset(x + d) - offset(x - d));
    if (x - d < 0 && x + d > 0) b = 0.5 * 0.85 * S * u * u * u;

    const Frame& src = source(frame);
    const Motion m = motion(kind, x, frame.width(), frame.height());
    if (b > 2 * k) {
        Frame& moved = scratch(m_work, frame.width(), frame.height());
        warped(src, moved, m.map, m.tiled, false);
        // The moved picture is tiled, so the blur continues across the wrapped edges.
        lineBlur(mat(moved), mat(frame), b / 2, whip, Edge::wrap);
    } else {
        warped(src, frame, m.map, m.tiled, false);
    }
}

void TransitionRenderer::sampled(const Frame& frame, TransitionKind kind, double x, double d, double k) {
    const double u = 1 - std::abs(x);
    const int n = sampleCount(u);
    std::array<PictureMotion, kSamples> motions;
    for (int i = 0; i < n; ++i) {
        const double xi = n == 1 ? x : std::clamp(x - d + 2 * d * i / (n - 1), -1.0, 1.0);
        const Motion m = motion(kind, xi, frame.width(), frame.height());
        motions[std::size_t(i)] = PictureMotion{m.map, m.tiled};
    }
    const Frame& src = source(frame);
    const std::span<const PictureMotion> used(motions.data(), std::size_t(n));
    if (kind == TransitionKind::flip || kind == TransitionKind::tumble) {
        // The turning card over a dark, blurred copy of itself, laid straight over it.
        dimmed(src, frame, k);
        m_motion.averageOver(src, frame, used);
        return;
    }
    m_motion.average(src, frame, used);
}

void TransitionRenderer::scaledAboutCentre(const Frame& src, const Frame& dst, double scale) {
    const double cx = dst.width() / 2.0, cy = dst.height() / 2.0;
    warped(src, dst, aboutCentre(scaling(scale), cx, cy), false, true);
}

const Frame& TransitionRenderer::source(const Frame& frame) {
    Frame& s = scratch(m_source, frame.width(), frame.height());
    image::copy(frame, s);
    return s;
}

Frame& TransitionRenderer::scratch(Frame& slot, int width, int height) {
    if (slot.isNull() || slot.width() != width || slot.height() != height) slot = Frame::allocate(width, height);
    return slot;
}

}  // namespace tessary
