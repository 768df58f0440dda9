#pragma once

#include "capture/RecorderError.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/media/MovieWriter.h"
#include "render/FrameFunction.h"
#include "render/RenderedEdit.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// The frame function an export draws its frames with, and what it needs decoded. None (see
// the functions below) exports the recorded picture of the composition as it is.
struct ExportLook {
    std::shared_ptr<FrameFunction> function;
    std::vector<int> trackIds;  // the video tracks to decode; empty: every video track
    Size renderSize;            // the size the function draws in
};

struct MovieExportSettings {
    QString path;                         // created exclusively: the caller picks a fresh name
    bool pathReserved = false;            // the path is an empty file the caller made for it
    VideoCodec codec = VideoCodec::h264;  // H.264 or HEVC in MP4; a ProRes codec makes a QuickTime movie
    std::int64_t bitrate = 0;             // average video bit rate (MP4 only)
    std::optional<Size> size;             // none: the edit's render size
    std::optional<float> frameRate;       // none: the edit's frame rate
};

// Progress from 0 to 1, called on the exporting thread; the last call on success is exactly 1.
using ExportProgress = std::function<void(double)>;

// The export engine: writes an edit to a movie or an animated GIF. Both calls block the calling
// thread (run them on a worker, never on the GUI thread) while decoding, rendering and encoding
// overlap on their own threads (ExportPipeline, the movie writer's thread, "export.sound").
//
// `cancel`, when given and set, ends the export soon with MediaError::Code::cancelled (the
// movie file is removed; the GIF file is left to the caller, who writes to a temporary file).
namespace Exporter {

// MP4 (H.264 High with CABAC, or HEVC tagged hvc1) with AAC 48 kHz stereo, or, for a ProRes
// codec, a QuickTime movie with 24-bit PCM; BT.709 / sRGB tags; frames scaled to fill the size;
// a key frame at least every 2 × fps frames; for MP4 the index in front. The file has a sound
// track only when the composition has one. Fails with cannotAddInput when the writer cannot be
// set up, noFrames when nothing could be read, else with the writer's own error.
Status<RecorderError> exportMovie(const RenderedEdit& edit, const std::optional<ExportLook>& look,
                                  const MovieExportSettings& settings, const ExportProgress& progress,
                                  const std::atomic<bool>* cancel = nullptr);

// An animated GIF of `size` at `frameRate`: every frame read at the rate, scaled down with a
// Lanczos filter when it is wider than the GIF by 0.1 % or more, and shown until the next one
// (the last until the composition's end). When the reader fails midway the GIF is still
// finished with the frames read so far before the error is returned.
Status<RecorderError> exportGIF(const RenderedEdit& edit, const std::optional<ExportLook>& look, const QString& path,
                                Size size, int frameRate, bool highQuality, bool loops, const ExportProgress& progress,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace Exporter

}  // namespace tessary
