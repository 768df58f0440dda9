#pragma once

#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

class Settings;

// The choices of one export of an edit and the numbers derived from them: the output size for
// an edit size, the MP4 bit rate and the estimated file size the export sheet shows.
//
// The last choice is remembered in the settings store under "exportOptions" as a JSON object
// with every field by name. Reading is lenient about absence and strict about content: a
// missing key takes its default, while a value of the wrong type or a case name that does not
// exist makes the whole record unreadable, and the defaults apply. A frame rate of 0 or less
// takes its default, so a damaged record can never ask the encoder for zero frames a second.
struct ExportOptions {
    enum class Format { mp4 = 1, proRes, gif };
    // The length of the output's shorter side.
    enum class Resolution { p480 = 1, p720, p1080, p1440, p2160 };
    // The MP4 bit rate for 1920 × 1080 at up to 30 frames a second.
    enum class Quality { studio = 1, social, web };
    enum class ProRes { lt = 1, standard, hq, full };
    enum class Destination { file = 1, clipboard };

    static constexpr int defaultFPS = 30;
    static constexpr int defaultGifFPS = 20;
    static constexpr std::array<int, 4> gifFrameRates{10, 15, 20, 30};
    static constexpr const char* settingsKey = "exportOptions";

    Format format = Format::mp4;
    Resolution resolution = Resolution::p1080;
    int fps = defaultFPS;
    Quality quality = Quality::social;
    ProRes proRes = ProRes::hq;
    Resolution gifResolution = Resolution::p720;
    int gifFPS = defaultGifFPS;
    bool gifHighQuality = true;
    bool gifLoops = true;
    Destination destination = Destination::file;

    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;

    // The stored options, or the defaults when none are stored or they cannot be read.
    static ExportOptions load(const Settings& settings);
    // Replaces the stored options.
    void save(Settings& settings) const;

    // The output frame size for an edit of `edit` pixels: the size class's length on the
    // shorter side, never enlarged unless `sharper` (and not a GIF), both sides even. A size
    // whose shorter side is not positive comes back unchanged.
    Size size(Size edit, bool sharper) const;
    // The MP4 video bit rate in bit/s for an output of `output` pixels.
    std::int64_t bitrate(Size output) const;
    // The estimated file size in bytes; none for GIF.
    std::optional<double> estimatedBytes(Size output, double seconds) const;

    // The size classes the sheet offers for a format.
    static std::vector<Resolution> choices(Format format, bool sharper);
    static int length(Resolution resolution);
    // "mp4", "mov" or "gif": the exported file's extension.
    static QString extension(Format format);
};

TESSARY_JSON_ENUM(ExportOptions::Format, {{ExportOptions::Format::mp4, "mp4"},
                                          {ExportOptions::Format::proRes, "proRes"},
                                          {ExportOptions::Format::gif, "gif"}})
TESSARY_JSON_ENUM(ExportOptions::Resolution, {{ExportOptions::Resolution::p480, "p480"},
                                              {ExportOptions::Resolution::p720, "p720"},
                                              {ExportOptions::Resolution::p1080, "p1080"},
                                              {ExportOptions::Resolution::p1440, "p1440"},
                                              {ExportOptions::Resolution::p2160, "p2160"}})
TESSARY_JSON_ENUM(ExportOptions::Quality, {{ExportOptions::Quality::studio, "studio"},
                                           {ExportOptions::Quality::social, "social"},
                                           {ExportOptions::Quality::web, "web"}})
TESSARY_JSON_ENUM(ExportOptions::ProRes, {{ExportOptions::ProRes::lt, "lt"},
                                          {ExportOptions::ProRes::standard, "standard"},
                                          {ExportOptions::ProRes::hq, "hq"},
                                          {ExportOptions::ProRes::full, "full"}})
TESSARY_JSON_ENUM(ExportOptions::Destination,
                  {{ExportOptions::Destination::file, "file"}, {ExportOptions::Destination::clipboard, "clipboard"}})

// Every key is written; reading takes the defaults for missing keys and throws on a value of
// the wrong type or an unknown case.
Json toJson(const ExportOptions& options);
void fromJson(const Json& json, ExportOptions& options);

}  // namespace tessary
