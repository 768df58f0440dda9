#pragma once

#include "document/FaceTrack.h"
#include "effects/ScanError.h"
#include "platform/core/Result.h"
#include "platform/vision/FaceDetector.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <stop_token>

namespace tessary {

// Follows the face through a recording's camera movie, so the edited frame can keep the
// camera picture centred on it.
//
// Stills are taken every 0.25 s (at most 640 pixels on the long side) and the widest face on
// each gives its centre; where no face is seen the path holds the last position (at first
// (0.5, 0.45), slightly above the centre), so the camera stays still instead of jumping. The
// path is then smoothed forward and backward with factor 0.3.
//
// scan() blocks its caller (run it on a background thread), calls `progress` on that thread
// after every still and once with 1 at the end (it must not block), and looks for
// cancellation before each still.
class FaceScanner {
public:
    using Progress = std::function<void(double fraction)>;
    using DetectorFactory = std::function<Result<std::unique_ptr<FaceDetector>, VisionError>()>;

    static constexpr double sampleInterval = 0.25;
    static constexpr Point startPoint{0.5, 0.45};

    // The track of the movie: empty for a movie of no length. Fails when the movie cannot be
    // opened (media), the detector is not installed (vision) or on cancellation; a still that
    // cannot be read counts as one without a face.
    static Result<FaceTrack, ScanError> scan(const QString& moviePath, const Progress& progress, std::stop_token stop = {},
                                             const DetectorFactory& detector = FaceDetector::create);

    // The centre of the widest face (the first of equally wide ones), none without faces.
    static std::optional<Point> widestFaceCentre(std::span<const Rect> faces);
    // The two smoothing passes, in place; fewer than two points are left as they are.
    static void smooth(std::vector<Point>& points);
};

}  // namespace tessary
