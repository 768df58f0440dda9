#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

namespace tessary {

// One installed face, as the system's font configuration names it.
struct FontFace {
    QString family;     // the face's first (typographic) family name
    QString styleName;  // "Black", "Bold Italic", ...
    int weight = 400;   // on QFont's 1...1000 scale
    bool italic = false;

    friend bool operator==(const FontFace&, const FontFace&) = default;
};

// Questions about the installed fonts that must be answered exactly: Qt's font matching always
// substitutes something, so "is this face here?" goes to fontconfig itself.
//
// Every call reads the current font configuration (a few hundred microseconds); callers that
// ask per frame keep the answers. Thread-safe.
namespace SystemFonts {

// The installed face whose PostScript name is exactly `postScriptName` (case-sensitive, as
// PostScript names are), or nothing.
std::optional<FontFace> faceNamed(std::string_view postScriptName);

// Whether a family of exactly this name (case-insensitive, as fontconfig compares families)
// is installed.
bool hasFamily(std::string_view family);

// A font for `face` at `pointSize`. Fonts made here are meant for text laid out on a 72-dpi
// device, where a point is a pixel.
QFont font(const FontFace& face, double pointSize);

}  // namespace SystemFonts
}  // namespace tessary
