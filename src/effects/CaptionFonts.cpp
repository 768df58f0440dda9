/*
 * Turns a font id into a drawable font and lists the ids usable on this machine. An id is either
 * one of four designs, drawn in a fixed family, or a font looked up by PostScript name; both kinds
 * fall back to the heavy design, and that one to the desktop's general font. Answers from the
 * system are kept in two maps behind one lock, so repeated calls skip the query. The list of
 * usable rows is built on top of `font()` and those same lookups.
 */
#include "effects/CaptionFonts.h"

#include "effects/EffectsLog.h"
#include "platform/fonts/SystemFonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <map>
#include <mutex>
#include <optional>

namespace tessary::CaptionFonts {

namespace {

// The group strings in the rows below must match these exactly, since both are plain text with
// nothing tying them together.
constexpr std::string_view groupNames[] = {"Bold", "Serif", "Fun", "Mono"};

// Built once, on the first call, and kept until the process ends, which is what lets `table()`
// hand out a span over it.
const std::vector<CaptionFontOption>& fullTable() {
    static const std::vector<CaptionFontOption> rows = [] {
        struct Row {
            const char* id;
            const char* title;
            const char* group;
        };
        // The designs carry the titles of the faces that stand in for them here; the named
        // fonts keep their own.
        const Row rows[] = {
            {"heavy", "Inter", "Bold"},
            {"rounded", "Comfortaa", "Bold"},
            {"condensed", "Avenir Condensed", "Bold"},
            {"Impact", "Impact", "Bold"},
            {"Arial-Black", "Arial Black", "Bold"},
            {"Futura-CondensedExtraBold", "Futura Condensed", "Bold"},
            {"Futura-Bold", "Futura", "Bold"},
            {"HelveticaNeue-CondensedBlack", "Helvetica Condensed", "Bold"},
            {"GillSans-UltraBold", "Gill Sans Ultra", "Bold"},
            {"Avenir-Black", "Avenir Black", "Bold"},
            {"Optima-ExtraBlack", "Optima", "Bold"},
            {"Phosphate-Solid", "Phosphate", "Bold"},
            {"Rockwell-Bold", "Rockwell", "Bold"},
            {"Copperplate-Bold", "Copperplate", "Bold"},
            {"serif", "Noto Serif", "Serif"},
            {"Didot-Bold", "Didot", "Serif"},
            {"BodoniSvtyTwoITCTT-Bold", "Bodoni", "Serif"},
            {"Baskerville-Bold", "Baskerville", "Serif"},
            {"Georgia-Bold", "Georgia", "Serif"},
            {"MarkerFelt-Wide", "Marker Felt", "Fun"},
            {"ChalkboardSE-Bold", "Chalkboard", "Fun"},
            {"Chalkduster", "Chalkduster", "Fun"},
            {"Noteworthy-Bold", "Noteworthy", "Fun"},
            {"BradleyHandITCTT-Bold", "Bradley Hand", "Fun"},
            {"SignPainter-HouseScript", "SignPainter", "Fun"},
            {"SnellRoundhand-Black", "Snell Roundhand", "Fun"},
            {"PartyLetPlain", "Party", "Fun"},
            {"Luminari-Regular", "Luminari", "Fun"},
            {"Herculanum", "Herculanum", "Fun"},
            {"mono", "DejaVu Sans Mono", "Mono"},
            {"AmericanTypewriter-Bold", "Typewriter", "Mono"},
            {"Menlo-Bold", "Menlo", "Mono"},
            {"Courier-Bold", "Courier", "Mono"},
        };
        std::vector<CaptionFontOption> out;
        for (const Row& r : rows) out.push_back({r.id, r.title, r.group});
        return out;
    }();
    return rows;
}

enum class Design { heavy, rounded, serif, mono };

// The match is exact and case-sensitive. "condensed" is not a design although it looks like one:
// it yields nothing here and is looked up as an installed face.
std::optional<Design> designOf(std::string_view id) {
    if (id == "heavy") return Design::heavy;
    if (id == "rounded") return Design::rounded;
    if (id == "serif") return Design::serif;
    if (id == "mono") return Design::mono;
    return std::nullopt;
}

// The views point at string literals, so their `data()` ends in a null character; callers rely on
// that when they pass it to `fromUtf8` without a length.
std::string_view familyOf(Design design) {
    switch (design) {
    case Design::heavy: return "Inter";
    case Design::rounded: return "Comfortaa";
    case Design::serif: return "Noto Serif";
    case Design::mono: return "DejaVu Sans Mono";
    }
    return {};
}

int qtWeight(CaptionFontWeight weight) {
    switch (weight) {
    case CaptionFontWeight::bold: return QFont::Bold;
    case CaptionFontWeight::heavy: return QFont::ExtraBold;
    case CaptionFontWeight::black: return QFont::Black;
    }
    return QFont::Bold;
}

// Answers of fontconfig, kept: fonts are asked for on the frame-rendering thread.
struct Lookups {
    std::mutex lock;  // guards both maps
    // An empty optional records that a face is missing, so that answer is kept too. `std::less<>`
    // lets a `string_view` be looked up without building a string.
    std::map<std::string, std::optional<FontFace>, std::less<>> faces;
    std::map<Design, bool> designs;
};

Lookups& lookups() {
    static Lookups l;
    return l;
}

// "condensed" is an id of the table and not a font name, so it is translated for the query; other
// ids already are PostScript names.
std::string postScriptNameOf(std::string_view id) {
    return id == "condensed" ? std::string("AvenirNextCondensed-Heavy") : std::string(id);
}

// The lock is released during the query, so a slow one doesn't hold up threads whose answer is
// already kept. Two threads may then ask for the same new id at once; `emplace` keeps the first
// answer stored. The map is keyed by the id, not the translated name.
std::optional<FontFace> installedFace(std::string_view id) {
    Lookups& l = lookups();
    {
        std::lock_guard guard(l.lock);
        if (auto it = l.faces.find(id); it != l.faces.end()) return it->second;
    }
    std::optional<FontFace> face = SystemFonts::faceNamed(postScriptNameOf(id));
    std::lock_guard guard(l.lock);
    l.faces.emplace(std::string(id), face);
    return face;
}

// Works like `installedFace`: look under the lock, ask outside it, store under it again. Because
// the answer is kept, a missing family is logged when it is first looked up rather than for every
// caption drawn.
bool designInstalled(Design design) {
    Lookups& l = lookups();
    {
        std::lock_guard guard(l.lock);
        if (auto it = l.designs.find(design); it != l.designs.end()) return it->second;
    }
    const bool has = SystemFonts::hasFamily(familyOf(design));
    if (!has) qCWarning(logEffects) << "caption font family missing:" << QString::fromUtf8(familyOf(design).data());
    std::lock_guard guard(l.lock);
    l.designs[design] = has;
    return has;
}

// The application's own sans at a weight: the heavy design, or the desktop's general font
// when even that is missing.
QFont systemFont(double size, int weight) {
    FontFace face;
    face.family = designInstalled(Design::heavy) ? QString::fromUtf8(familyOf(Design::heavy).data())
                                                 : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    face.weight = weight;
    return SystemFonts::font(face, size);
}

}  // namespace

std::span<const std::string_view> groups() { return groupNames; }

std::span<const CaptionFontOption> table() { return fullTable(); }

QFont font(std::string_view id, double size, CaptionFontWeight weight) {
    const int w = qtWeight(weight);
    // One step down applies to black alone: black (900) becomes extra bold (800), while bold and
    // heavy pass unchanged.
    const int lowered = weight == CaptionFontWeight::black ? int(QFont::ExtraBold) : w;
    if (const auto design = designOf(id)) {
        const int designWeight = *design == Design::serif || *design == Design::mono ? lowered : w;
        // The heavy design goes straight to `systemFont`, which does its own check for the family.
        // A missing serif or mono also lands there, with its weight already lowered.
        if (*design == Design::heavy || !designInstalled(*design)) return systemFont(size, designWeight);
        FontFace face;
        face.family = QString::fromUtf8(familyOf(*design).data());
        face.weight = designWeight;
        return SystemFonts::font(face, size);
    }
    // An installed face is used as found: the requested weight plays no part, because the
    // PostScript name already picks one cut of the family.
    if (const auto face = installedFace(id)) return SystemFonts::font(*face, size);
    // Passes the unlowered weight, so an unknown id asked for in black is drawn in black.
    return systemFont(size, w);
}

const std::vector<CaptionFontOption>& all() {
    // Computed on the first call and not refreshed, so a font installed later does not show up
    // until the process restarts.
    static const std::vector<CaptionFontOption> usable = [] {
        std::vector<CaptionFontOption> out;
        for (const CaptionFontOption& row : fullTable()) {
            if (designOf(row.id)) {
                CaptionFontOption option = row;
                // A design whose face is missing draws in whatever the fallback resolves to.
                const QFont f = font(row.id, 12, CaptionFontWeight::heavy);
                // `QFontInfo` reports the family actually matched, not the one requested, so the
                // tile names what will be drawn. The title is changed on a copy, leaving the full
                // table as written.
                option.title = QFontInfo(f).family().toStdString();
                out.push_back(std::move(option));
            } else if (installedFace(row.id)) {
                out.push_back(row);
            }
        }
        return out;
    }();
    return usable;
}

// Searches the usable rows rather than the full table: "BodoniSvtyTwoITCTT-Bold" gives "Bodoni"
// where that face is installed, and the raw id elsewhere.
std::string title(std::string_view id) {
    for (const CaptionFontOption& option : all())
        if (option.id == id) return option.title;
    return std::string(id);
}

}  // namespace tessary::CaptionFonts
