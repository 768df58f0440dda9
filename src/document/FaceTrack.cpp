#include "document/FaceTrack.h"

#include "document/SidecarFile.h"

#include <algorithm>

namespace tessary {

std::optional<Point> FaceTrack::point(double t) const {
    const std::size_t n = std::min(times.size(), points.size());
    if (n == 0) return std::nullopt;
    if (!(t > times[0])) return points[0];  // also for a time that is not a number
    // The last sample at or before t.
    const auto after = std::upper_bound(times.begin(), times.begin() + std::ptrdiff_t(n), t);
    const std::size_t k = std::size_t(after - times.begin()) - 1;
    if (k + 1 >= n) return points[n - 1];
    const double f = (t - times[k]) / std::max(times[k + 1] - times[k], 0.001);
    return points[k] + (points[k + 1] - points[k]) * f;
}

Json toJson(const FaceTrack& track) {
    return JsonObjectWriter().add("times", track.times).add("points", track.points).take();
}

void fromJson(const Json& json, FaceTrack& track) {
    JsonObjectReader r(json);
    track.times = r.required<std::vector<double>>("times");
    track.points = r.required<std::vector<Point>>("points");
}

namespace FaceTrackStore {

Status<DocumentError> save(const FaceTrack& track, const QString& moviePath) {
    return sidecar::save(track, moviePath, suffix, sidecar::Folder::mustExist);
}

Result<FaceTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration) {
    if (!duration) return sidecar::load<FaceTrack>(moviePath, suffix);
    // A point is at most a time and two numbers with their brackets and commas (78 bytes).
    const qint64 points = sidecar::listBound(*duration, 8);  // the scan takes a point every 0.25 s
    auto track = sidecar::load<FaceTrack>(moviePath, suffix, sidecar::bytesBound(points, 80));
    if (!track) return track;
    const QString path = sidecar::sidecarPath(moviePath, suffix);
    for (const std::size_t count : {track->times.size(), track->points.size()})
        if (qint64(count) > points) return sidecar::overBound(path, "the face's path", count, points);
    return track;
}

}  // namespace FaceTrackStore
}  // namespace tessary
