/*
 * Checks the rules that decide what the inspector offers and shows: the panes on the rail, the
 * pane in front, its titles and tabs, and the marks of edited panes. The functions are free and
 * keep no state between the calls made here, so each check passes in the full situation as flags
 * or as a document. The list from panes() feeds shown(), which picks from it.
 */
#include "ui/editor/inspector/InspectorShell.h"

#include "ui/chrome/SymbolIcon.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using namespace InspectorShell;

// Names instead of enum values, so a failed comparison prints lists that can be read.
QStringList names(const std::vector<EditorPane>& panes) {
    QStringList list;
    for (EditorPane p : panes) list << name(p);
    return list;
}

TEST(InspectorShell, TheRailAndTheShownPaneFollowTheRecordingAndTheSelection) {
    // The flags are a selection, a desktop picture and a split, in that order. They add clip,
    // background and split to the four panes that are offered regardless, and the order on the
    // rail is part of the check.
    EXPECT_EQ(names(panes(false, false, false)), (QStringList{"cursor", "captions", "camera", "audio"}));
    EXPECT_EQ(names(panes(true, true, true)),
              (QStringList{"clip", "background", "cursor", "captions", "camera", "split", "audio"}));

    // A selection leads to the clip pane whatever is stored. Otherwise the stored pane is shown if
    // the rail offers it, and the first pane on the rail if not: a stored split without a split
    // gives cursor, and a stored clip with a desktop gives background.
    const struct {
        bool selected;
        std::optional<EditorPane> stored;
        bool desktop;
        bool split;
        EditorPane shown;
    } cases[] = {
        {false, EditorPane::clip, true, false, EditorPane::background},  // the default preference
        {false, EditorPane::clip, false, false, EditorPane::cursor},
        {false, EditorPane::audio, false, false, EditorPane::audio},
        {true, EditorPane::audio, false, false, EditorPane::clip},     // a selection always wins
        {false, EditorPane::split, false, false, EditorPane::cursor},  // not offered: ignored, kept
        {false, EditorPane::split, false, true, EditorPane::split},
        {false, EditorPane::background, false, false, EditorPane::cursor},
        {false, std::nullopt, false, false, EditorPane::cursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.selected, c.stored, panes(c.selected, c.desktop, c.split)), c.shown)
            << name(c.stored.value_or(EditorPane::clip)).toStdString();

    EXPECT_FALSE(paneNamed(QStringLiteral("studio")));
    EXPECT_EQ(paneNamed(QStringLiteral("audio")), EditorPane::audio);
}

TEST(InspectorShell, SelectionTitlesTabsAndPages) {
    // The flags run from clip to transition, and the last one set decides the title. Several can
    // be true at once, so the order of these tests inside the function matters.
    EXPECT_EQ(selectionTitle({true, true, true, true, true}), "Transition");
    EXPECT_EQ(selectionTitle({true, true, true, true, false}), "Layout");
    EXPECT_EQ(selectionTitle({true, true, true, false, false}), "Fullscreen");
    EXPECT_EQ(selectionTitle({true, true, false, false, false}), "Zoom");
    EXPECT_EQ(selectionTitle({true, false, false, false, false}), "Clip");
    EXPECT_EQ(subtitle(EditorPane::clip), "For what's selected on the timeline. Esc to deselect.");

    // The first flag decides the cursor tabs and the second the camera tabs; the audio tabs appear
    // with neither.
    EXPECT_EQ(tabs(EditorPane::cursor, false, true).size(), 0u) << "no restyling without a pointer track";
    EXPECT_EQ(tabs(EditorPane::cursor, true, false).size(), 3u);
    EXPECT_EQ(tabs(EditorPane::camera, true, false).size(), 0u);
    EXPECT_EQ(tabs(EditorPane::camera, true, true)[2].title, "Look");
    EXPECT_EQ(tabs(EditorPane::audio, false, false)[1].title, "Music");

    // The first number is the count of tabs. With no tabs the page is 0, not −1, and without a
    // remembered page it is 0 as well.
    EXPECT_EQ(shownPage(0, 2), 0);
    EXPECT_EQ(shownPage(2, 5), 1) << "a remembered page past the last tab shows the last tab";
    EXPECT_EQ(shownPage(3, std::nullopt), 0);
    EXPECT_EQ(shownPage(3, 2), 2);
}

// Every symbol of the rail (plain, and as its selected button shows it) and of the panes' tabs
// has its icon: a missing one draws as an empty square.
TEST(InspectorShell, EverySymbolOfTheRailAndTheTabsHasAnIcon) {
    // The panes are written out and both tab flags are on, so the tabs that depend on a pointer
    // track or a camera are covered too.
    for (EditorPane pane : {EditorPane::clip, EditorPane::background, EditorPane::cursor, EditorPane::captions,
                            EditorPane::camera, EditorPane::split, EditorPane::audio}) {
        QStringList symbols{symbol(pane), symbol(pane) + QStringLiteral(".fill")};
        for (const Tab& tab : tabs(pane, true, true)) symbols << tab.symbol;
        for (const QString& s : symbols)
            EXPECT_FALSE(SymbolIcon::filePath(s).isEmpty()) << name(pane).toStdString() << ": " << s.toStdString();
    }
}

TEST(InspectorShell, EditedMarks) {
    EditDocument plain(10);
    // The baseline for the blocks below: an untouched document marks no pane, so a mark seen later
    // comes from the one change made there.
    for (EditorPane p : panes(true, true, true)) EXPECT_FALSE(isEdited(p, plain, true)) << name(p).toStdString();

    EditDocument d = plain;
    d.fullscreens = std::vector<LayoutRegion>{LayoutRegion{}};
    EXPECT_FALSE(isEdited(EditorPane::clip, d, true)) << "fullscreen stretches do not count";
    d.zooms = std::vector<ZoomRegion>{ZoomRegion{}};
    EXPECT_TRUE(isEdited(EditorPane::clip, d, true));

    d = plain;
    d.cursor = CursorSettings{};
    EXPECT_TRUE(isEdited(EditorPane::cursor, d, true));
    // The same settings without a pointer track leave no mark.
    EXPECT_FALSE(isEdited(EditorPane::cursor, d, false));

    d = plain;
    d.captions = Captions{};
    EXPECT_FALSE(isEdited(EditorPane::captions, d, true)) << "captions without words";
    // Even an empty word counts, since the number of words decides. Switching the captions off
    // removes the mark although the word is still there.
    d.captions->words.push_back(CaptionWord{});
    EXPECT_TRUE(isEdited(EditorPane::captions, d, true));
    d.captions->enabled = false;
    EXPECT_FALSE(isEdited(EditorPane::captions, d, true));

    d = plain;
    d.look = CameraLook{};
    d.look->warmth = 0.4;
    // Warmth is already set, but at so small an intensity the look does not count; raising the
    // intensity alone brings the mark.
    d.look->intensity = 0.0005;
    EXPECT_FALSE(isEdited(EditorPane::camera, d, true));
    d.look->intensity = 0.5;
    EXPECT_TRUE(isEdited(EditorPane::camera, d, true));

    d = plain;
    d.divider = DividerSettings{};
    EXPECT_FALSE(isEdited(EditorPane::split, d, true)) << "the default divider is not active";

    d = plain;
    // The volume has a tolerance around 1: off by 0.004 is no edit, off by 0.006 is.
    d.volume = 1.004;
    EXPECT_FALSE(isEdited(EditorPane::audio, d, true));
    d.volume = 1.006;
    EXPECT_TRUE(isEdited(EditorPane::audio, d, true));
    // Volume goes back to 1 so that only voice isolation is left to cause a mark. A stored false
    // counts the same as nothing stored.
    d.volume = 1;
    d.voiceIsolation = false;
    EXPECT_FALSE(isEdited(EditorPane::audio, d, true));
    d.voiceIsolation = true;
    EXPECT_TRUE(isEdited(EditorPane::audio, d, true));

    d = plain;
    // The output aspect has no pane of its own and marks the background pane.
    d.aspect = OutputAspect::wide;
    EXPECT_TRUE(isEdited(EditorPane::background, d, true));
}

}  // namespace
}  // namespace tessary
