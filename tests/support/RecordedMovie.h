#pragma once

// The end of a recording test: finish the recording without ever waiting for good, then read
// the movie as a player would. Shared by the recorder, capture engine and studio tests.

#include "capture/Recorder.h"
#include "support/FinishRecording.h"
#include "support/MediaProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tessary::fixture {

// A finished movie as ffprobe reads it with every video frame decoded.
struct RecordedMovie {
    Recorder::Finished finished;  // the recorder's completion (empty when only probed)
    Json report;                  // ffprobe's report with "-count_frames"
    Json video;                   // the one video stream
    int frames = 0;               // decoded video frames

    int width() const { return video.value("width", 0); }
    int height() const { return video.value("height", 0); }
    std::size_t audioStreams() const { return probe::streamsOf(report, "audio").size(); }
};

// Probes `path`; fails unless ffprobe reads it and finds exactly one video stream.
inline ::testing::AssertionResult probeMovie(const QString& path, RecordedMovie& movie) {
    const auto report = probe::ffprobe(path, {"-count_frames"});
    if (!report) return ::testing::AssertionFailure() << "ffprobe cannot read " << path.toStdString();
    const auto video = probe::streamsOf(*report, "video");
    if (video.size() != 1) return ::testing::AssertionFailure() << video.size() << " video streams, not one";
    movie.report = *report;
    movie.video = video.front();
    movie.frames = std::stoi(movie.video.value("nb_read_frames", std::string("0")));
    return ::testing::AssertionSuccess();
}

// Finishes the recorder's recording, waiting at most `timeout` for its completion, and probes
// its movie. Fails when the completion does not come in time, reports an error, or the movie
// does not read.
inline ::testing::AssertionResult finishAndProbe(Recorder& recorder, RecordedMovie& movie,
                                                 std::chrono::seconds timeout = std::chrono::seconds(60)) {
    auto result = finishRecording(recorder, timeout);
    if (!result) return ::testing::AssertionFailure() << "the recording did not finish within " << timeout.count() << " s";
    if (!result->ok())
        return ::testing::AssertionFailure() << "the recording failed: " << result->error().message().toStdString();
    movie.finished = std::move(**result);
    return probeMovie(movie.finished.url, movie);
}

}  // namespace tessary::fixture
