// The caption font table as this machine has it, and the rule that turns an id into a face.
#include "effects/CaptionFonts.h"
#include "platform/fonts/SystemFonts.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Checks the caption fonts at three stages: the fixed table, the part of it offered on this
// machine, and the QFont an id finally gives. The results depend on installed fonts. Inter,
// Comfortaa, Noto Serif and DejaVu have to be there, while for other named faces SystemFonts is
// asked first and the expectation follows its answer. The last test covers that lookup itself.
TEST(CaptionFonts, TableKeepsItsOrderAndOnlyInstalledFaces) {
    ASSERT_EQ(CaptionFonts::table().size(), 33u);
    const auto& usable = CaptionFonts::all();
    // The four designs are always offered, in table order, titled by the faces drawn.
    std::vector<std::string> ids;
    for (const CaptionFontOption& o : usable) ids.push_back(o.id);
    for (const char* design : {"heavy", "rounded", "serif", "mono"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), design), ids.end()) << design;
    // Holds the table row of the previous option, so rows may never go backwards. The comparison
    // allows equality because the first option may sit in row 0, where this starts.
    std::size_t last = 0;
    for (const CaptionFontOption& o : usable) {
        std::size_t row = 0;
        while (row < CaptionFonts::table().size() && CaptionFonts::table()[row].id != o.id) ++row;
        // An id that is not in the table leaves row at the table's size, and the test has to stop
        // before indexing with it.
        ASSERT_LT(row, CaptionFonts::table().size());
        EXPECT_GE(row, last);
        last = row;
        EXPECT_EQ(o.group, CaptionFonts::table()[row].group);
    }
    // A named font is offered exactly when its face is installed.
    for (const CaptionFontOption& row : CaptionFonts::table()) {
        if (row.id == "heavy" || row.id == "rounded" || row.id == "serif" || row.id == "mono") continue;
        // Ids of named fonts double as PostScript names, except this one, which has to be
        // translated before the lookup.
        const std::string ps = row.id == "condensed" ? "AvenirNextCondensed-Heavy" : row.id;
        const bool installed = SystemFonts::faceNamed(ps).has_value();
        EXPECT_EQ(std::find(ids.begin(), ids.end(), row.id) != ids.end(), installed) << row.id;
    }
}

TEST(CaptionFonts, TitlesOfDesignsNamedFontsAndUnknownIds) {
    struct Case {
        const char* id;
        std::string title;
    };
    // The title depends on the machine: with the face installed it is the family name, without it
    // the id comes back as it is, just as for an unknown font.
    const bool hasDidot = SystemFonts::faceNamed("Didot-Bold").has_value();
    const Case cases[] = {
        {"heavy", "Inter"},
        {"rounded", "Comfortaa"},
        {"serif", "Noto Serif"},
        {"mono", "DejaVu Sans Mono"},
        {"Didot-Bold", hasDidot ? "Didot" : "Didot-Bold"},
        {"no-such-font", "no-such-font"},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptionFonts::title(c.id), c.title) << c.id;
}

TEST(CaptionFonts, EveryIdGivesAFaceAtTheAskedSizeAndWeight) {
    struct Case {
        const char* id;
        CaptionFontWeight weight;
        const char* family;
        int weightSeen;  // -1: the family's heaviest face, however Qt reports it
    };
    // An empty id and a missing font both fall back to the heavy design but keep the weight asked
    // for, so the last row expects Inter in ExtraBold and not in Black.
    const Case cases[] = {
        {"heavy", CaptionFontWeight::black, "Inter", QFont::Black},
        {"heavy", CaptionFontWeight::bold, "Inter", QFont::Bold},
        {"rounded", CaptionFontWeight::black, "Comfortaa", -1},
        {"serif", CaptionFontWeight::black, "Noto Serif", -1},
        {"mono", CaptionFontWeight::heavy, "DejaVu Sans Mono", -1},
        {"Impact", CaptionFontWeight::black, "Inter", QFont::Black},  // missing here: the heavy design
        {"", CaptionFontWeight::heavy, "Inter", QFont::ExtraBold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(int(c.weight)));
        // The row expects the fallback, which would not happen on a machine that has this font, so
        // it is skipped there.
        if (std::string(c.id) == "Impact" && SystemFonts::faceNamed("Impact")) continue;
        const QFont font = CaptionFonts::font(c.id, 72, c.weight);
        // A QFont holds only the request; QFontInfo tells which face Qt really matched, so a
        // silent substitution shows up in the family check.
        const QFontInfo info(font);
        EXPECT_EQ(info.family().toStdString(), c.family);
        if (c.weightSeen > 0) {
            EXPECT_EQ(info.weight(), c.weightSeen);
        }
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 72);
    }
}

TEST(SystemFonts, FindsFacesByExactPostScriptNameAndFamily) {
    // This face anchors the exact-name check: the same name in lower case must find nothing, so
    // the lookup may not fold case.
    const auto bold = SystemFonts::faceNamed("DejaVuSans-Bold");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(bold->weight, QFont::Bold);
    EXPECT_FALSE(SystemFonts::faceNamed("dejavusans-bold")) << "PostScript names are exact";
    EXPECT_FALSE(SystemFonts::faceNamed("Didot-Bold-Nowhere"));
    EXPECT_FALSE(SystemFonts::faceNamed(""));
    EXPECT_TRUE(SystemFonts::hasFamily("DejaVu Sans"));
    EXPECT_FALSE(SystemFonts::hasFamily("New York Nowhere"));
}

}  // namespace
}  // namespace tessary
