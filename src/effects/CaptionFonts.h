#pragma once

#include <QFont>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// One tile of the captions pane's font grid.
struct CaptionFontOption {
    std::string id;     // stored in CaptionStyle::font
    std::string title;  // shown on the tile
    std::string group;  // one of CaptionFonts::groups()

    friend bool operator==(const CaptionFontOption&, const CaptionFontOption&) = default;
};

// The weights captions ask for: each preset draws at one of them.
enum class CaptionFontWeight { bold, heavy, black };

// The caption font table and the rule that turns a font id into a font.
//
// Four ids name designs rather than fonts: "heavy" (the application's heavy sans, which also
// stands in wherever a font is missing), "rounded", "serif" and "mono". On this platform they are
// Debian faces, titled by their own family names: Inter, Comfortaa, Noto Serif and DejaVu Sans
// Mono. Every other id is a PostScript font name, offered only where such a face is installed.
//
// Thread-safe. The usable table is built on first use (one fontconfig query per row) and kept
// for the life of the process; font() asks fontconfig once per id and keeps the answer.
namespace CaptionFonts {

// "Bold", "Serif", "Fun", "Mono", in display order.
std::span<const std::string_view> groups();

// The full table of 33 rows in display order, whether installed or not.
std::span<const CaptionFontOption> table();

// The rows usable on this machine: the four designs always, every other row only when its
// face is installed. Titles of the designs are the families they resolve to here.
const std::vector<CaptionFontOption>& all();

// A font for `id` at `size` points (pixels, for text laid out at 72 dpi) and `weight`. Never
// fails: an id naming no installed face gives the heavy design at that weight. Serif and mono
// lower the black weight to heavy; rounded and the heavy design keep it.
QFont font(std::string_view id, double size, CaptionFontWeight weight);

// The title of the first usable row with this id, or the id itself when there is none.
std::string title(std::string_view id);

}  // namespace CaptionFonts
}  // namespace tessary
