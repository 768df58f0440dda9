#pragma once

#include <QString>

#include <optional>

namespace tessary {

struct EditDocument;
struct OpenedRecording;

// How a recording was made, as the library shows it. The numbers are stored in the library
// index, so they never change.
enum class RecordingKind {
    desktop = 0,          // a desktop-mode recording
    dual = 1,             // screen above or below the camera
    cameraVertical = 2,   // the camera on a vertical canvas; also what an unknown recording shows
    cameraLandscape = 3,  // the camera on a landscape canvas
    exported = 4,         // a file exported from the editor ("export" is a keyword here)
    empty = 5,            // a file of 0 bytes, or a movie without media: a recording that failed to save
    // A movie the media layer refuses as damaged (tables that declare more than a movie holds, a
    // length beyond sense). Never stored in the index: it is looked at again at each start.
    damaged = 6,
};

// 0 to 5 name a stored kind; anything else names none.
std::optional<RecordingKind> recordingKindFromRaw(int raw);
inline int rawValue(RecordingKind kind) { return static_cast<int>(kind); }

// The probes the library's detail loader runs on one recording. Both only read files, touch no
// shared state and may run on any thread, several at once.
namespace RecordingProbe {

// How the recording at `moviePath` was made, decided by the first rule that decides:
//  1. the sources sidecar's first frame: dual or desktop mode decide; camera mode goes on;
//  2. the camera-regions sidecar: a region wider than 0.999 and lower than 0.999 (the camera
//     spans a full-width band) gives dual, else a region narrower than 0.999 gives desktop;
//  3. the movie's first video track: wider than high gives cameraLandscape, anything else
//     (taller, square, no track, unreadable movie) cameraVertical.
// The path form reads the sidecars and probes the movie only when rule 3 is reached; the other
// decides from a recording read before (its sources, camera track and movie facts).
RecordingKind detectKind(const QString& moviePath);
RecordingKind detectKind(const OpenedRecording& recording);

// A number that changes whenever the movie or its edit document changes: the later of the
// two files' modification times, in seconds since 1970 (with the fraction); a missing or
// unreadable file counts as 0.
double changeStamp(const QString& moviePath);

// The recording's stored edit; none when it has none or it cannot be read.
std::optional<EditDocument> storedEdit(const QString& moviePath);

// What a recording's pictures show besides its movie and its edit's change stamp: empty for a
// recording that is not a desktop one; else "desktop", then "-text" and "-faces" for what its
// style hides (the stored edit's, else the recorded one) and, when it hides anything, "-scan"
// and the whole seconds of its privacy scan's modification time, or "-unscanned". `recording`
// needs its sidecars only. Part of the picture cache's key: turning a switch, even within the
// second, or a scan landing gives new pictures.
QString pictureState(const OpenedRecording& recording, const std::optional<EditDocument>& stored);
// The recording is a desktop one whose style (the stored edit's, else the recorded one) hides
// sensitive text or faces: its movie alone must never be shown.
bool hidesScreen(const OpenedRecording& recording, const std::optional<EditDocument>& stored);

}  // namespace RecordingProbe
}  // namespace tessary
