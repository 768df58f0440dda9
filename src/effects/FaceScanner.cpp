/*
 * Follows the widest face through a movie by looking at stills a fixed interval apart, then
 * smooths the path. Each still adds one time and one point, so the two lists stay the same length.
 * A still that has no face or cannot be read repeats the point before it, or startPoint at the
 * beginning.
 */
#include "effects/FaceScanner.h"

#include "effects/EffectsLog.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieInfo.h"

#include <algorithm>

namespace tessary {

namespace {

constexpr double smoothing = 0.3;
constexpr double stillSide = 640;

}  // namespace

std::optional<Point> FaceScanner::widestFaceCentre(std::span<const Rect> faces) {
    const Rect* widest = nullptr;
    for (const Rect& f : faces)
        if (!widest || f.width() > widest->width()) widest = &f;
    if (!widest) return std::nullopt;
    return widest->center();
}

// One pass forward, then one back, so the lag of the first is countered by the second. Values 0
// and 10 become 0 and 3, then 2.1 and 3.
void FaceScanner::smooth(std::vector<Point>& points) {
    if (points.size() < 2) return;
    for (std::size_t i = 1; i < points.size(); ++i) points[i] = points[i - 1] + (points[i] - points[i - 1]) * smoothing;
    for (std::size_t j = points.size() - 1; j-- > 0;) points[j] = points[j + 1] + (points[j] - points[j + 1]) * smoothing;
}

Result<FaceTrack, ScanError> FaceScanner::scan(const QString& moviePath, const Progress& progress, std::stop_token stop,
                                               const DetectorFactory& detector) {
    auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    auto info = MovieInfo::probe(moviePath);
    if (!info) return ScanError::fromMedia(info.error());
    const double duration = info->duration.seconds();

    FaceTrack track;
    // Written as a negation so that a NaN duration also ends here, with an empty track.
    if (!(duration > 0)) {
        report(1);
        return track;
    }
    auto faces = detector();
    if (!faces) return ScanError::fromVision(faces.error());
    FrameGrabber::Options options;
    options.maximumSize = Size{stillSide, stillSide};
    options.tolerance = GrabTolerance::exact;
    auto grabber = FrameGrabber::open(moviePath, options);
    if (!grabber) return ScanError::fromMedia(grabber.error());

    Point held = startPoint;
    int unreadable = 0;
    for (int k = 0;; ++k) {
        // Cancelling drops the points gathered so far.
        if (stop.stop_requested()) return ScanError{ScanError::Code::cancelled, {}, {}};
        const double t = k * sampleInterval;
        Point point = held;
        if (auto still = grabber->frame(t)) {
            if (auto centre = widestFaceCentre((*faces)->detect(still->frame))) point = *centre;
        } else {
            ++unreadable;
        }
        track.times.push_back(t);
        track.points.push_back(point);
        report(std::min(t / std::max(duration, 0.01), 1.0));
        // Tested after the still is taken, so even a movie shorter than one interval gets its
        // sample at 0.
        if (!(t + sampleInterval < duration)) break;
        held = point;
    }
    smooth(track.points);
    if (unreadable > 0)
        qCWarning(logEffects) << "face scan:" << unreadable << "of" << track.times.size() << "stills could not be read";
    report(1);
    return track;
}

}  // namespace tessary
