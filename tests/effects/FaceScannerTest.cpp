#include "effects/FaceScanner.h"

#include "effects/AnalysisFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using fixtures::drawFace;
using fixtures::MovieSpec;
using fixtures::writeMovie;

constexpr int width = 640, height = 360;

// A movie of `seconds` at 10 frames a second; `faces(i)` lists the faces of frame i as
// (centre x, centre y, width) in pixels.
QString faceMovie(const QTemporaryDir& dir, const char* name, double seconds,
                  std::function<std::vector<std::array<double, 3>>(int)> faces) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    MovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    spec.paint = [faces](const Frame& f, int i) {
        for (const auto& [x, y, w] : faces(i)) drawFace(f, {x, y}, w);
    };
    writeMovie(path, spec);
    return path;
}

Result<FaceTrack, ScanError> scan(const QString& path, std::vector<double>* progress = nullptr) {
    return FaceScanner::scan(path, [progress](double f) {
        if (progress) progress->push_back(f);
    });
}

TEST(FaceScannerTest, SamplesEveryQuarterSecondBelowTheDuration) {
    QTemporaryDir dir;
    const std::vector<std::pair<double, std::vector<double>>> cases = {
        {1.0, {0, 0.25, 0.5, 0.75}},
        {0.2, {0}},
        {0.6, {0, 0.25, 0.5}},
    };
    for (const auto& [seconds, times] : cases) {
        const QString path = faceMovie(dir, "plain.mp4", seconds, [](int) { return std::vector<std::array<double, 3>>{}; });
        std::vector<double> progress;
        auto track = scan(path, &progress);
        ASSERT_TRUE(track) << track.error().message().toStdString();
        EXPECT_EQ(track->times, times) << seconds << " s";
        // Without a face the camera holds still just above the middle, smoothing or not.
        for (const Point& p : track->points) EXPECT_EQ(p, FaceScanner::startPoint);
        EXPECT_EQ(progress.size(), times.size() + 1);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 1.0);
        QFile::remove(path);
    }
}

TEST(FaceScannerTest, FollowsAFaceMovingAcrossAndHoldsWhereItIsLost) {
    QTemporaryDir dir;
    // Moves right for 1.5 s, then leaves the picture for the last second.
    const QString path = faceMovie(dir, "moving.mp4", 2.5, [](int i) {
        if (i >= 15) return std::vector<std::array<double, 3>>{};
        return std::vector<std::array<double, 3>>{{160.0 + 20.0 * i, 170.0, 130.0}};
    });
    auto track = scan(path);
    ASSERT_TRUE(track) << track.error().message().toStdString();
    ASSERT_EQ(track->points.size(), 10u);
    for (std::size_t k = 1; k < 6; ++k) EXPECT_GT(track->points[k].x, track->points[k - 1].x) << "at sample " << k;
    // Seen in the middle of the path, before smoothing pulls the ends: close to the drawn face.
    const Point seen = track->points[3];  // 0.75 s: frame 7, centre x 300
    EXPECT_NEAR(seen.x, 300.0 / width, 0.05);
    EXPECT_NEAR(seen.y, 170.0 / height, 0.08);
    // Once the face is gone (from 1.5 s) the path settles on its last place (frame 12, centre
    // x 400) instead of jumping back to the middle.
    const double lastSeen = 400.0 / width;
    for (std::size_t k = 6; k < 10; ++k) {
        EXPECT_GE(track->points[k].x, track->points[k - 1].x) << "at sample " << k;
        EXPECT_LE(track->points[k].x, lastSeen + 0.03) << "at sample " << k;
    }
    EXPECT_NEAR(track->points.back().x, lastSeen, 0.05);
}

TEST(FaceScannerTest, TheWidestFaceWins) {
    QTemporaryDir dir;
    const QString path = faceMovie(dir, "two.mp4", 0.5, [](int) {
        return std::vector<std::array<double, 3>>{{140.0, 180.0, 90.0}, {450.0, 180.0, 170.0}};
    });
    auto track = scan(path);
    ASSERT_TRUE(track) << track.error().message().toStdString();
    ASSERT_FALSE(track->points.empty());
    for (const Point& p : track->points) EXPECT_NEAR(p.x, 450.0 / width, 0.05);

    // Of equally wide faces the first reported wins; none gives nothing.
    const std::vector<Rect> equal = {Rect(0.1, 0.1, 0.2, 0.2), Rect(0.6, 0.5, 0.2, 0.3)};
    EXPECT_EQ(FaceScanner::widestFaceCentre(equal), Point(0.2, 0.2));
    EXPECT_EQ(FaceScanner::widestFaceCentre({}), std::nullopt);
}

TEST(FaceScannerTest, SmoothingRunsForwardThenBackward) {
    // Forward: 0, 0.3, 0.51; then backward from the end: 0.447, 0.3129.
    std::vector<Point> points = {{0, 0}, {1, 2}, {1, 2}};
    FaceScanner::smooth(points);
    const std::vector<double> expected = {0.3129, 0.447, 0.51};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i], 1e-12);
        EXPECT_NEAR(points[i].y, 2 * expected[i], 1e-12);
    }
    std::vector<Point> one = {{0.2, 0.9}};
    FaceScanner::smooth(one);
    EXPECT_EQ(one[0], Point(0.2, 0.9));
}

TEST(FaceScannerTest, FailsForUnreadableMoviesAndOnCancellation) {
    QTemporaryDir dir;
    EXPECT_EQ(scan(dir.filePath(QStringLiteral("missing.mp4"))).error().code, ScanError::Code::media);

    const QString path = faceMovie(dir, "plain.mp4", 2, [](int) { return std::vector<std::array<double, 3>>{}; });
    std::stop_source stop;
    int calls = 0;
    auto track = FaceScanner::scan(
        path,
        [&](double) {
            if (++calls == 2) stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(track);
    EXPECT_EQ(track.error().code, ScanError::Code::cancelled);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tessary
