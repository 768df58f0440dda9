/*
 * Finds the layout in force at a given recording time and stores that history as JSON next to the
 * movie. Lookups rely on ascending frame times, which nothing here sorts or checks. Loading runs
 * through the shared sidecar template into fromJson, then compares the two source flags with the
 * files on disk; saving writes the flags as they stand. A loaded value that is saved again
 * therefore stores the flags as lowered by missing movies.
 */
#include "document/SourceInfo.h"

#include "document/SidecarFile.h"
#include "layout/ZoomRegion.h"
#include "platform/files/Files.h"

#include <QFileInfo>

namespace tessary {

const SourceInfo::Frame* SourceInfo::frame(double t) const {
    if (frames.empty()) return nullptr;
    // Negated so that NaN, which fails every comparison, leaves here too. From now on
    // frames[low].time <= t holds.
    if (!(t >= frames.front().time)) return &frames.front();
    std::size_t low = 0, high = frames.size() - 1;
    while (low < high) {
        // Rounds up, because with low = 0 and high = 1 a mid of 0 would never move low. For times
        // 0, 5, 5, 9 and t = 5, mid 2 raises low to 2, mid 3 lowers high to 2, and the later of
        // the equal frames is returned.
        const std::size_t mid = (low + high + 1) / 2;
        if (t >= frames[mid].time) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return &frames[low];
}

Size SourceInfo::screenSize(Size natural) const {
    if (frames.empty() || !frames.front().content) return natural;
    const Rect& content = *frames.front().content;
    if (!(content.width() > 0.01 && content.height() > 0.01)) return natural;
    // Content sides are fractions of the picture: 1920 x 1080 with content 0.5 wide and 1 high
    // gives 960 x 1080.
    return {natural.width * content.width(), natural.height * content.height()};
}

namespace {
// fromJson picks these by index, so their order matters.
constexpr JsonNumber sourceFrameFields[] = {{"time", 0, maximumStoredSeconds}, {"content", 0, 1}};
// A layout change every tenth of a second for three hours; each is a lookup step per frame.
constexpr JsonBound sourceFrameList{"frames", 100000};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const SourceInfo::Frame&) { return sourceFrameFields; }

Json toJson(const SourceInfo::Frame& frame) {
    return JsonObjectWriter().add("time", frame.time).add("layout", frame.layout).add("content", frame.content).take();
}

void fromJson(const Json& json, SourceInfo::Frame& frame) {
    JsonObjectReader r(json);
    frame.time = r.required<double>(sourceFrameFields[0]);
    frame.layout = r.required<Layout>("layout");
    frame.content = r.optional<Rect>(sourceFrameFields[1]);
}

Json toJson(const SourceInfo& info) {
    return JsonObjectWriter()
        .add("frames", info.frames)
        .add("look", info.look)
        .add("hasScreen", info.hasScreen)
        .add("hasCamera", info.hasCamera)
        .add("pointerInPicture", info.pointerInPicture ? std::optional(true) : std::nullopt)
        .take();
}

void fromJson(const Json& json, SourceInfo& info) {
    JsonObjectReader r(json);
    info.frames = r.required<std::vector<SourceInfo::Frame>>(sourceFrameList);
    info.look = r.optional<CameraLook>("look");
    info.hasScreen = r.required<bool>("hasScreen");
    info.hasCamera = r.required<bool>("hasCamera");
    // A missing key reads as false, matching toJson, which leaves the key out for false.
    info.pointerInPicture = r.optional<bool>("pointerInPicture").value_or(false);
}

namespace SourceStore {

namespace {
constexpr const char* screenMovie = ".screen.mov";
constexpr const char* cameraMovie = ".camera.mov";
constexpr const char* sidecarSuffixes[] = {screenMovie, cameraMovie, suffix, ".privacy.json", ".face.json", ".voice.m4a"};

// exists() follows links, so a link whose target is gone counts as no sidecar.
bool sidecarExists(const QString& moviePath, const char* sidecarSuffix) {
    return QFileInfo::exists(files::sidecarPath(moviePath, sidecarSuffix));
}
}  // namespace

Result<SourceInfo, DocumentError> load(const QString& moviePath) {
    auto info = sidecar::load<SourceInfo>(moviePath, suffix);
    if (!info) return info.error();
    // Well-formed JSON with an empty list gets this far, so it is refused here; a loaded value has
    // at least one frame.
    if (info->frames.empty())
        return DocumentError{DocumentError::Code::cannotDecode, files::sidecarPath(moviePath, suffix),
                             QStringLiteral("the file holds no frames")};
    info->hasScreen = info->hasScreen && sidecarExists(moviePath, screenMovie);
    info->hasCamera = info->hasCamera && sidecarExists(moviePath, cameraMovie);
    return std::move(*info);
}

Status<DocumentError> save(const SourceInfo& info, const QString& moviePath) {
    return sidecar::save(info, moviePath, suffix, sidecar::Folder::create);
}

QStringList sidecars(const QString& moviePath) {
    QStringList found;
    for (const char* s : sidecarSuffixes)
        if (sidecarExists(moviePath, s)) found.append(files::sidecarPath(moviePath, s));
    return found;
}

}  // namespace SourceStore
}  // namespace tessary
