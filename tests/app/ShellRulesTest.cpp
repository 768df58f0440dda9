// The window's rules from the studio's state: page, inspector column, tab, toolbar, subtitle,
// menu titles and enabled states, inspector width; and the file a save dialog's answer names.
#include "app/ShellRules.h"

#include "app/MainWindowModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;
constexpr auto camera = CaptureMode::camera;
constexpr auto dual = CaptureMode::dual;
constexpr auto desktop = CaptureMode::desktop;

// Builds a consistent state for the tables below. landscape is derived, not passed in: desktop is
// landscape whatever the format, camera only with the landscape format, and dual never, so dual
// with CanvasFormat::landscape still has landscape false.
ShellState state(bool editor, bool library, CaptureMode mode, Phase phase = Phase::idle,
                 CanvasFormat format = CanvasFormat::vertical) {
    ShellState s;
    s.editorOpen = editor;
    s.showingLibrary = library;
    s.mode = mode;
    s.phase = phase;
    s.format = format;
    s.landscape = mode == desktop || (mode == camera && format == CanvasFormat::landscape);
    return s;
}

TEST(ShellRules, PageInspectorAndTabFollowTheStudio) {
    struct Case {
        ShellState s;
        ShellPage page;
        bool inspector;
        ShellTab tab;
    };
    // The inspector column shows in the editor even for a desktop recording, while the studio page
    // hides it in desktop mode.
    const Case cases[] = {
        // The editor wins over the library flag; closing it returns to the library.
        {state(true, true, dual), ShellPage::editor, true, ShellTab::library},
        {state(true, false, desktop), ShellPage::editor, true, ShellTab::desktop},
        {state(false, true, camera), ShellPage::library, false, ShellTab::library},
        {state(false, false, camera), ShellPage::studio, true, ShellTab::camera},
        {state(false, false, dual), ShellPage::studio, true, ShellTab::dual},
        {state(false, false, desktop), ShellPage::studio, false, ShellTab::desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.s.editorOpen << " library " << c.s.showingLibrary << " mode "
                                        << int(c.s.mode));
        EXPECT_EQ(pageFor(c.s), c.page);
        EXPECT_EQ(pageHasInspector(c.s), c.inspector);
        EXPECT_EQ(tabFor(c.s), c.tab);
        // A tab's name must lead back to the same tab, so tabName and tabNamed have to be changed
        // together.
        EXPECT_EQ(tabNamed(QString::fromLatin1(tabName(c.tab))), c.tab);
    }
    // Lookup is exact: the capitalised word is no tab's name and gives nullopt, not a default tab.
    EXPECT_EQ(tabNamed("Library"), std::nullopt);
}

TEST(ShellRules, ToolbarItemsPerPage) {
    struct Case {
        ShellState s;
        ToolbarItems items;  // back, export, presets, tabs, format, inspector, tabsEnabled
    };
    // Presets belong to the studio page in camera and dual mode, the format choice to camera
    // alone. Outside idle the tabs stay visible and are only disabled, so the last three rows
    // differ from their idle counterparts in the final flag alone.
    const Case cases[] = {
        {state(false, true, camera), {false, false, false, true, false, false, true}},
        {state(false, false, desktop), {false, false, false, true, false, false, true}},
        {state(false, false, camera), {false, false, true, true, true, true, true}},
        {state(false, false, dual), {false, false, true, true, false, true, true}},
        {state(true, true, camera), {true, true, false, false, false, true, true}},
        {state(false, false, camera, Phase::countdown), {false, false, true, true, true, true, false}},
        {state(false, false, camera, Phase::recording), {false, false, true, true, true, true, false}},
        {state(false, false, dual, Phase::finishing), {false, false, true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "editor " << c.s.editorOpen << " library " << c.s.showingLibrary << " mode "
                                        << int(c.s.mode) << " phase " << int(c.s.phase));
        EXPECT_EQ(toolbarFor(c.s), c.items);
    }
}

TEST(ShellRules, SubtitleTellsWhereAndWhatTheStudioDoes) {
    // The order of precedence is phase, then editor, then library, then mode. The first row has
    // the editor and the library flag set and still reads as a countdown. The 16:9 suffix follows
    // the landscape flag, not the format, which is why dual with a landscape format shows its
    // plain name.
    const std::pair<ShellState, const char*> cases[] = {
        {state(true, true, camera, Phase::countdown), "Get ready\u2026"},
        {state(true, false, dual, Phase::recording), "Recording"},
        {state(false, true, dual, Phase::finishing), "Saving\u2026"},
        {state(true, true, dual), "Editing"},
        {state(false, true, desktop), "My Recordings"},
        {state(false, false, camera), "Camera Only"},
        {state(false, false, camera, Phase::idle, CanvasFormat::landscape), "Camera Only \u00b7 16:9"},
        {state(false, false, dual, Phase::idle, CanvasFormat::landscape), "Dual Screen"},
        {state(false, false, desktop), "Desktop \u00b7 16:9"},
    };
    // The cases hold UTF-8 bytes for the ellipsis and the middle dot, so they are converted with
    // fromUtf8; fromLatin1 would turn each of these into several characters.
    for (const auto& [s, text] : cases) EXPECT_EQ(subtitleFor(s), QString::fromUtf8(text));
}

TEST(ShellRules, MenuTitlesAndEnabledStates) {
    struct Case {
        ShellState s;
        MenuStates menus;  // title, record, modes, swap, framing, clip
    };
    const QString start = "Start Recording", stop = "Stop Recording";
    // Countdown already offers the stop title, while finishing is back to the start title with the
    // record item disabled. Modes can be changed only when idle. Swap needs dual mode, framing
    // needs dual or desktop, and the clip item needs the editor.
    const Case cases[] = {
        {state(false, false, dual), {start, true, true, true, true, false}},
        {state(false, false, camera), {start, true, true, false, false, false}},
        {state(false, false, desktop), {start, true, true, false, true, false}},
        {state(false, false, camera, Phase::countdown), {stop, true, false, false, false, false}},
        // Swap and framing stay usable while recording in the modes that have them.
        {state(false, false, dual, Phase::recording), {stop, true, false, true, true, false}},
        {state(false, false, dual, Phase::finishing), {start, false, false, true, true, false}},
        {state(true, true, dual), {start, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.s.mode) << " phase " << int(c.s.phase));
        EXPECT_EQ(menusFor(c.s), c.menus);
    }
}

TEST(ShellRules, InspectorWidthStaysBetweenItsBounds) {
    // Finite requests are held to 300 and 460, both inclusive. A missing or non-finite request
    // gets the default of 370 instead of the nearest bound: negative infinity gives 370, not 300.
    // NaN needs its own check, because it compares false with both bounds and would pass through a
    // plain min and max.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 370},
        {100, 300},
        {300, 300},
        {412.5, 412.5},
        {460, 460},
        {2000, 460},
        {std::numeric_limits<double>::quiet_NaN(), 370},
        {-std::numeric_limits<double>::infinity(), 370},
    };
    for (const auto& [requested, shown] : cases) EXPECT_EQ(InspectorWidth::clamp(requested), shown);
}

}  // namespace
}  // namespace tessary
