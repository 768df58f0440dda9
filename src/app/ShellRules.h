#pragma once

#include "layout/Layout.h"
#include "studio/RecordingState.h"

#include <QString>

#include <optional>

namespace tessary {

// The main window's decisions that follow from the studio's published state alone: which page
// it shows, whether that page has an inspector column, what the mode tabs select, the subtitle,
// which toolbar items exist and which menu items are enabled. Pure functions of a snapshot, so
// the window, the menus and the tests read the same answers.
struct ShellState {
    bool editorOpen = false;
    bool showingLibrary = true;
    CaptureMode mode = CaptureMode::dual;
    CanvasFormat format = CanvasFormat::vertical;
    RecordingState::Phase phase = RecordingState::Phase::idle;
    bool landscape = false;  // Layout::isLandscape of the studio's layout
};

enum class ShellPage { editor, library, studio };
// What the mode tabs select: the library or one capture mode.
enum class ShellTab { desktop, camera, dual, library };

ShellPage pageFor(const ShellState& s);
bool pageHasInspector(const ShellState& s);
ShellTab tabFor(const ShellState& s);
QString subtitleFor(const ShellState& s);
const char* tabName(ShellTab tab);
std::optional<ShellTab> tabNamed(const QString& name);

// The inspector column's width: at least 300, at most 460, 370 until the user drags it.
struct InspectorWidth {
    static constexpr double minimum = 300;
    static constexpr double ideal = 370;
    static constexpr double maximum = 460;
    // The width shown for a requested one (none or not finite: the ideal width).
    static double clamp(std::optional<double> requested);
};

// The toolbar's items on the current page.
struct ToolbarItems {
    bool back = false;
    bool exportButton = false;
    bool presets = false;
    bool modeTabs = false;
    bool formatPicker = false;
    bool inspectorButton = false;
    bool tabsEnabled = false;  // the tabs and the format picker react only while idle
    friend bool operator==(const ToolbarItems&, const ToolbarItems&) = default;
};
ToolbarItems toolbarFor(const ShellState& s);

// Titles and enabled states of the menu items whose state changes.
struct MenuStates {
    QString recordTitle;         // "Start Recording" / "Stop Recording"
    bool recordEnabled = true;   // off while finishing
    bool modesEnabled = true;    // the three capture modes: idle only
    bool swapEnabled = false;    // dual mode only
    bool framingEnabled = true;  // off in camera mode
    bool clipEnabled = false;    // the Clip menu: an editor is open
    friend bool operator==(const MenuStates&, const MenuStates&) = default;
};
MenuStates menusFor(const ShellState& s);

}  // namespace tessary
