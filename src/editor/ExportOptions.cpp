/*
 * Keeps the user's export choices in the settings as JSON and works out from them the picture
 * size, the video bitrate and the expected file size. Loading falls back to the defaults when
 * nothing usable is stored. The calculations build on each other: size() turns the edit's size
 * into the output size, which bitrate() and estimatedBytes() then take as their input.
 */
#include "editor/ExportOptions.h"

#include "editor/EditorLog.h"
#include "platform/settings/Settings.h"

#include <cmath>

namespace tessary {

namespace {
constexpr double fullHDPixels = 1920.0 * 1080.0;

// Bits per second for a full HD picture at up to 30 fps; bitrate() scales it to the real size and
// frame rate.
double qualityRate(ExportOptions::Quality q) {
    switch (q) {
    case ExportOptions::Quality::studio: return 24'000'000;
    case ExportOptions::Quality::social: return 12'000'000;
    case ExportOptions::Quality::web: return 5'000'000;
    }
    return 12'000'000;
}

// Bits per second for full HD at 30 fps; estimatedBytes() scales it by area and frame rate.
double proResRate(ExportOptions::ProRes p) {
    switch (p) {
    case ExportOptions::ProRes::lt: return 102'000'000;
    case ExportOptions::ProRes::standard: return 147'000'000;
    case ExportOptions::ProRes::hq: return 220'000'000;
    case ExportOptions::ProRes::full: return 330'000'000;
    }
    return 220'000'000;
}

// Twice the nearest integer to v / 2, halves away from zero: an even side.
double even(double v) { return 2 * std::round(v / 2); }
}  // namespace

Json toJson(const ExportOptions& o) {
    return JsonObjectWriter()
        .add("format", o.format)
        .add("resolution", o.resolution)
        .add("fps", o.fps)
        .add("quality", o.quality)
        .add("proRes", o.proRes)
        .add("gifResolution", o.gifResolution)
        .add("gifFPS", o.gifFPS)
        .add("gifHighQuality", o.gifHighQuality)
        .add("gifLoops", o.gifLoops)
        .add("destination", o.destination)
        .take();
}

// A missing field takes its default, so the keys must match those in toJson. Frame rates of zero
// or less are replaced too, as the size estimate multiplies by fps.
void fromJson(const Json& json, ExportOptions& o) {
    const JsonObjectReader r(json);
    const ExportOptions d;
    o.format = r.value("format", d.format);
    o.resolution = r.value("resolution", d.resolution);
    o.fps = r.value("fps", d.fps);
    o.quality = r.value("quality", d.quality);
    o.proRes = r.value("proRes", d.proRes);
    o.gifResolution = r.value("gifResolution", d.gifResolution);
    o.gifFPS = r.value("gifFPS", d.gifFPS);
    o.gifHighQuality = r.value("gifHighQuality", d.gifHighQuality);
    o.gifLoops = r.value("gifLoops", d.gifLoops);
    o.destination = r.value("destination", d.destination);
    if (o.fps <= 0) o.fps = d.fps;
    if (o.gifFPS <= 0) o.gifFPS = d.gifFPS;
}

ExportOptions ExportOptions::load(const Settings& settings) {
    const auto stored = settings.json(settingsKey);
    if (!stored) return {};
    auto decoded = decodeJson<ExportOptions>(*stored);
    if (!decoded) {
        qCInfo(logEditor) << "stored export options unreadable; using the defaults:" << decoded.error().message().c_str();
        return {};
    }
    return *decoded;
}

void ExportOptions::save(Settings& settings) const {
    auto encoded = encodeJson(*this);
    // When encoding or storing fails, the entry is removed, so the next load gives defaults
    // instead of older choices.
    if (!encoded || !settings.setJson(settingsKey, *encoded)) settings.remove(settingsKey);
}

// The length in pixels of the picture's shorter side, whichever way it is turned.
int ExportOptions::length(Resolution r) {
    switch (r) {
    case Resolution::p480: return 480;
    case Resolution::p720: return 720;
    case Resolution::p1080: return 1080;
    case Resolution::p1440: return 1440;
    case Resolution::p2160: return 2160;
    }
    return 1080;
}

QString ExportOptions::extension(Format f) {
    switch (f) {
    case Format::mp4: return QStringLiteral("mp4");
    case Format::proRes: return QStringLiteral("mov");
    case Format::gif: return QStringLiteral("gif");
    }
    return QStringLiteral("mp4");
}

std::vector<ExportOptions::Resolution> ExportOptions::choices(Format format, bool sharper) {
    if (format == Format::gif) return {Resolution::p480, Resolution::p720, Resolution::p1080};
    if (sharper) return {Resolution::p720, Resolution::p1080, Resolution::p1440, Resolution::p2160};
    return {Resolution::p720, Resolution::p1080};
}

Size ExportOptions::size(Size edit, bool sharper) const {
    const double m = std::min(edit.width, edit.height);
    // Without a positive shorter side there is nothing to divide by, so the size passes through
    // unchanged.
    if (!(m > 0)) return edit;
    const bool gif = format == Format::gif;
    double s = length(gif ? gifResolution : resolution) / m;
    // Only a sharper export that is not a GIF may enlarge: 2560x1440 at p2160 becomes 3840x2160
    // with sharper, but stays 2560x1440 without it.
    if (!(sharper && !gif)) s = std::min(s, 1.0);
    // Each side is rounded to an even number by itself: 1366x768 at p720 scales by 0.9375 to
    // 1280.625x720 and gives 1280x720.
    return {even(edit.width * s), even(edit.height * s)};
}

std::int64_t ExportOptions::bitrate(Size output) const {
    // Above 30 fps the rate rises by a flat half, whatever the exact fps: social quality in full
    // HD gives 12,000,000 at 30 fps and 18,000,000 at 60.
    const double rate = output.width * output.height / fullHDPixels * qualityRate(quality) * (fps > 30 ? 1.5 : 1.0);
    return std::int64_t(std::trunc(rate));
}

std::optional<double> ExportOptions::estimatedBytes(Size output, double seconds) const {
    switch (format) {
    // Bits to bytes, with a fixed 160,000 bits per second on top: 60 s of social full HD at 30 fps
    // gives 91,200,000 bytes.
    case Format::mp4: return seconds * (double(bitrate(output)) + 160'000) / 8;
    case Format::proRes:
        // Unlike mp4, the rate follows fps in proportion, so 60 fps doubles the picture's share.
        return seconds * (output.width * output.height / fullHDPixels * proResRate(proRes) * fps / 30 + 2'300'000) / 8;
    case Format::gif: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tessary
