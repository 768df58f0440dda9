#pragma once

// What a finished movie looks like from outside: ffprobe's report of it, and the order of its
// top-level boxes. Shared by the media and the capture tests.

#include "platform/json/Json.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tessary::probe {

// Runs ffprobe on a file and returns its JSON report (format, streams; more with `extra`, e.g.
// "-count_packets"), or nothing when ffprobe cannot read the file.
std::optional<Json> ffprobe(const QString& path, const QStringList& extra = {});

// The streams of one kind ("video", "audio") in file order.
std::vector<Json> streamsOf(const Json& report, const std::string& kind);

// The loudest level of the file's first sound track in dB (ffmpeg's volumedetect); -200 when
// there is none or ffmpeg cannot read it.
double maxVolumeDb(const QString& path);
// The mean level of the same track in dB: about 3 dB below the loudest for a tone, at it for a
// tone driven into clipping (a square wave); -200 as above.
double meanVolumeDb(const QString& path);

// The picture a player shows at `seconds` of the file's first video track (decoded by ffmpeg, in
// RGB); a null image when there is none.
QImage frameAt(const QString& path, double seconds);

// The share of the pixels of the file's first picture that differ from its picture `later`
// seconds in (by more than 60 over the three colour components), within `part` of the picture
// (in fractions of its width and height; the whole picture by default): a take whose first frame
// is the screen as it stands holds next to none there. 1 when either cannot be read or their
// sizes differ. The first picture is written to `firstSavedAs` where it is named.
double firstFrameChange(const QString& path, double later = 1.0, const QString& firstSavedAs = {},
                        const QRectF& part = QRectF(0, 0, 1, 1));

// The top-level box types of an MP4/QuickTime file in file order ("ftyp", "moov", "mdat", ...).
// A box of size 0 runs to the end of the file.
std::vector<std::string> topLevelBoxes(const QString& path);

}  // namespace tessary::probe
