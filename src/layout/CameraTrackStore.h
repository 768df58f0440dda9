#pragma once

#include "layout/CameraRegion.h"

#include <QString>

#include <vector>

namespace tessary {

// The camera-rectangle sidecar beside a recording: ".edits/<movie file name>.camera.json",
// one compact JSON array of CameraRegion in ascending time.
struct CameraTrackStore {
    static constexpr std::string_view suffix = ".camera.json";

    // Writes the track beside the movie, atomically. An empty track writes nothing (not even the
    // folder). Silent: a folder, encoding or write failure leaves no file (logged only). Any
    // thread; touches only this movie's sidecar.
    static void save(const std::vector<CameraRegion>& track, const QString& moviePath);
    // The stored track; empty when the file is missing, unreadable or holds an empty array.
    static std::vector<CameraRegion> load(const QString& moviePath);
};

} // namespace tessary
