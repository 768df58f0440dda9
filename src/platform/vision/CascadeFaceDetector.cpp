/*
 * Finds frontal faces in a still with an OpenCV Haar cascade. create() locates and loads the
 * cascade file once; detect() then shrinks a large picture, turns it into evened grey, runs the
 * cascade and returns the finds as fractions of the picture. The scratch images and the list of
 * finds belong to the detector and are overwritten by later calls, so two calls must not run on
 * one detector at once.
 */
#include "platform/vision/CascadeFaceDetector.h"

#include "platform/image/FrameMat.h"
#include "platform/vision/VisionLog.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>

namespace tessary {

namespace {

QString installedCascade() {
    for (const char* folder : {"/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/haarcascade_frontalface_alt2.xml");
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

// The cascade's own window is 20 x 20; smaller finds are noise.
constexpr int smallestFace = 20;

}  // namespace

struct CascadeFaceDetector::Impl {
    cv::CascadeClassifier cascade;
    int workingSide = 960;
    cv::Mat small;  // scratch, reused between stills
    cv::Mat gray;
    std::vector<cv::Rect> found;
};

CascadeFaceDetector::CascadeFaceDetector(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
CascadeFaceDetector::~CascadeFaceDetector() = default;

Result<std::unique_ptr<CascadeFaceDetector>, VisionError> CascadeFaceDetector::create(const Options& options) {
    const QString path = options.cascadeFile.isEmpty() ? installedCascade() : options.cascadeFile;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCWarning(logVision) << "no face cascade" << path;
        return VisionError{VisionError::Code::modelMissing, QStringLiteral("no face cascade at ") + path};
    }
    auto impl = std::make_unique<Impl>();
    impl->workingSide = std::max(options.workingSide, 2 * smallestFace);
    bool loaded = false;
    try {
        loaded = impl->cascade.load(path.toStdString());
    } catch (const cv::Exception& e) {
        qCWarning(logVision) << "face cascade" << path << "failed to load:" << e.what();
    }
    // A load that throws leaves loaded false, so both ways of failing end in engineFailed.
    if (!loaded || impl->cascade.empty())
        return VisionError{VisionError::Code::engineFailed, QStringLiteral("cannot load ") + path};
    return std::unique_ptr<CascadeFaceDetector>(new CascadeFaceDetector(std::move(impl)));
}

std::vector<Rect> CascadeFaceDetector::detect(const Frame& picture) {
    std::vector<Rect> faces;
    if (picture.isNull() || picture.width() < smallestFace || picture.height() < smallestFace) return faces;
    const cv::Mat bgra = frameMat(picture);
    // The longer side is brought down to workingSide and never enlarged: 1920 x 1080 with 960
    // gives 0.5, so a face must span about 40 pixels of the original to reach the 20 pixel
    // minimum.
    const double scale = std::min(1.0, double(d->workingSide) / std::max(picture.width(), picture.height()));
    try {
        if (scale < 1.0) {
            cv::resize(bgra, d->small, cv::Size(), scale, scale, cv::INTER_AREA);
            cv::cvtColor(d->small, d->gray, cv::COLOR_BGRA2GRAY);
        } else {
            cv::cvtColor(bgra, d->gray, cv::COLOR_BGRA2GRAY);
        }
        // Evens out lighting so a dim webcam picture is judged like a bright one.
        cv::equalizeHist(d->gray, d->gray);
        d->found.clear();
        // The search size grows by a tenth per step, and a find needs at least three overlapping
        // neighbours to be kept, which drops stray single hits.
        d->cascade.detectMultiScale(d->gray, d->found, 1.1, 3, 0, cv::Size(smallestFace, smallestFace));
    } catch (const cv::Exception& e) {
        qCWarning(logVision) << "face detection failed:" << e.what();
        return faces;
    }
    // Dividing by the size of the searched image cancels the scale: x = 240 of 960 is 0.25 of the
    // original too.
    const double w = d->gray.cols, h = d->gray.rows;
    faces.reserve(d->found.size());
    for (const cv::Rect& r : d->found) faces.emplace_back(r.x / w, r.y / h, r.width / w, r.height / h);
    return faces;
}

}  // namespace tessary
