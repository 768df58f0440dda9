#pragma once

#include "document/DocumentError.h"
#include "layout/CameraLook.h"
#include "layout/Layout.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// What a dual or desktop recording keeps about its sources: how the live layout changed while
// recording, the camera look applied then, and which separate source movies were completed.
// Stored as the ".sources.json" sidecar; a plain value shared between threads by copying.
struct SourceInfo {
    struct Frame {
        double time = 0;              // recording seconds from which this frame is in force
        Layout layout;                // the live layout from `time` on
        std::optional<Rect> content;  // captured content inside the screen movie's picture
                                      // (unit square, top-left origin); none: all of it

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::vector<Frame> frames;       // ascending time; empty counts as no information at all
    std::optional<CameraLook> look;  // the camera look while recording; none when neutral
    bool hasScreen = false;          // a ".screen.mov" belongs to the recording
    bool hasCamera = false;          // a ".camera.mov" belongs to the recording
    bool pointerInPicture = false;   // the desktop drew the pointer into the screen's pictures

    friend bool operator==(const SourceInfo&, const SourceInfo&) = default;

    // A desktop recording: its first live layout is in desktop mode and its screen movie exists,
    // so its edited frames are drawn from the sources.
    bool isDesktop() const { return !frames.empty() && frames.front().layout.mode == CaptureMode::desktop && hasScreen; }
    // The frame in force at recording time t: the last one whose time is at most t (of equal
    // times the last), the first one for earlier times or a time that is not a number; null
    // without frames. Points into `frames`. Allocation-free (per frame).
    const Frame* frame(double t) const;
    // The size of the screen content in a screen movie of the given natural size: scaled by the
    // first frame's content rectangle when both its sides exceed 0.01, else unchanged.
    Size screenSize(Size natural) const;
};

// JSON: {"frames": [{"time", "layout", "content"?}], "look"?, "hasScreen", "hasCamera",
// "pointerInPicture"? (only when true)};
// "content" and "look" only when set. Inside "layout" every key is optional.
Json toJson(const SourceInfo::Frame& frame);
void fromJson(const Json& json, SourceInfo::Frame& frame);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const SourceInfo::Frame&);
Json toJson(const SourceInfo& info);
void fromJson(const Json& json, SourceInfo& info);

// The ".sources.json" sidecar and the list of source sidecars that travel with a recording.
namespace SourceStore {

inline constexpr const char* suffix = ".sources.json";

// The stored description: cannotRead when there is none, cannotDecode when it is damaged or
// holds no frames. `hasScreen` / `hasCamera` are true only when the file says so and the
// source movie is there.
Result<SourceInfo, DocumentError> load(const QString& moviePath);
// Writes the description atomically, creating the ".edits" folder first. A failure is logged
// and returned.
Status<DocumentError> save(const SourceInfo& info, const QString& moviePath);
// The sidecars that exist, in this order: ".screen.mov", ".camera.mov", ".sources.json",
// ".privacy.json", ".face.json", ".voice.m4a". The edit (".json"), pointer (".cursor.json") and
// camera regions (".camera.json") are not among them.
QStringList sidecars(const QString& moviePath);

}  // namespace SourceStore
}  // namespace tessary
