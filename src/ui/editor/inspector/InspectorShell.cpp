/*
 * Decides what the inspector column offers and shows from the arguments alone, over one constant
 * table of panes. The table supplies each pane's texts and also the rail order, which panes()
 * filters. shown() then picks a pane from that rail, and tabs() and shownPage() settle the page
 * within it.
 */
#include "ui/editor/inspector/InspectorShell.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary::InspectorShell {

namespace {

struct PaneInfo {
    EditorPane pane;
    // Written to the settings store and looked up again by paneNamed, so renaming one makes
    // choices already saved under the old name unreadable.
    const char* name;
    const char* title;
    const char* symbol;
    const char* subtitle;
};

// Rows must follow the order of the EditorPane enumerators, because info() uses the enum value as
// an index without a check. A new pane needs its row at the same position.
constexpr std::array<PaneInfo, 7> kPanes{{
    {EditorPane::clip, "clip", "Clip & Zoom", "scissors", "For what's selected on the timeline. Esc to deselect."},
    {EditorPane::background, "background", "Background", "photo.on.rectangle.angled", "What your screen sits on"},
    {EditorPane::cursor, "cursor", "Cursor", "cursorarrow", "How the pointer looks and moves"},
    {EditorPane::captions, "captions", "Captions", "captions.bubble", "Words on screen as you speak"},
    {EditorPane::camera, "camera", "Camera", "person.crop.square", "Where you appear and how you look"},
    {EditorPane::split, "split", "Split", "rectangle.split.1x2", "The seam between screen and camera"},
    {EditorPane::audio, "audio", "Audio & Music", "speaker.wave.2", "Your voice and background music"},
}};

const PaneInfo& info(EditorPane pane) { return kPanes[std::size_t(pane)]; }

}  // namespace

QString name(EditorPane pane) { return QString::fromLatin1(info(pane).name); }
QString title(EditorPane pane) { return QString::fromUtf8(info(pane).title); }
QString symbol(EditorPane pane) { return QString::fromLatin1(info(pane).symbol); }
QString subtitle(EditorPane pane) { return QString::fromUtf8(info(pane).subtitle); }

std::optional<EditorPane> paneNamed(const QString& text) {
    for (const PaneInfo& p : kPanes)
        if (text == QLatin1String(p.name)) return p.pane;
    return std::nullopt;
}

// Cursor, captions, camera and audio pass every filter, so the result is never empty.
std::vector<EditorPane> panes(bool somethingSelected, bool desktop, bool hasSplit) {
    std::vector<EditorPane> rail;
    for (const PaneInfo& p : kPanes) {
        if (p.pane == EditorPane::clip && !somethingSelected) continue;
        if (p.pane == EditorPane::background && !desktop) continue;
        if (p.pane == EditorPane::split && !hasSplit) continue;
        rail.push_back(p.pane);
    }
    return rail;
}

EditorPane shown(bool somethingSelected, std::optional<EditorPane> stored, const std::vector<EditorPane>& rail) {
    if (somethingSelected) return EditorPane::clip;
    // A stored pane that this recording does not offer, such as split without a split, is skipped
    // here.
    if (stored && *stored != EditorPane::clip && std::find(rail.begin(), rail.end(), *stored) != rail.end()) return *stored;
    return rail.empty() ? EditorPane::cursor : rail.front();
}

QString selectionTitle(const Selection& s) {
    if (s.transition) return QStringLiteral("Transition");
    if (s.scene) return QStringLiteral("Layout");
    if (s.layout) return QStringLiteral("Fullscreen");
    if (s.zoom) return QStringLiteral("Zoom");
    return QStringLiteral("Clip");
}

// An empty list means that the pane is a single page, for which shownPage gives 0.
std::vector<Tab> tabs(EditorPane pane, bool hasCursorTimeline, bool desktop) {
    switch (pane) {
    case EditorPane::background: return {{"Wallpaper", "photo"}, {"Frame", "rectangle.inset.filled"}, {"Privacy", "lock"}};
    case EditorPane::cursor:
        if (!hasCursorTimeline) return {};
        return {{"Style", "cursorarrow"}, {"Motion", "wind"}, {"Clicks", "cursorarrow.click"}};
    case EditorPane::camera:
        if (!desktop) return {};
        return {{"Layout", "rectangle.on.rectangle"}, {"Style", "slider.horizontal.3"}, {"Look", "camera.filters"}};
    case EditorPane::audio: return {{"Voice", "waveform"}, {"Music", "music.note"}};
    case EditorPane::clip:
    case EditorPane::captions:
    case EditorPane::split: return {};
    }
    // The switch has no default, so compilers can warn when a new pane is not handled.
    return {};
}

int shownPage(int tabCount, std::optional<int> remembered) {
    // Three tabs with 5 remembered give min(2, 5) = 2; no tabs give min(0, 5) = 0; nothing
    // remembered or a negative page gives 0.
    return std::min(std::max(tabCount - 1, 0), std::max(remembered.value_or(0), 0));
}

bool isEdited(EditorPane pane, const EditDocument& d, bool hasCursorTimeline) {
    switch (pane) {
    case EditorPane::clip:
        // One segment alone does not count as an edit, nor does a list of zooms or scenes that is
        // present but empty.
        return d.segments.size() > 1 || (d.zooms && !d.zooms->empty()) || (d.scenes && !d.scenes->empty());
    case EditorPane::background: return d.desktop.has_value() || d.aspect.has_value();
    // Stored pointer settings earn no mark without a cursor timeline.
    case EditorPane::cursor: return hasCursorTimeline && d.cursor.has_value();
    case EditorPane::captions: return d.captions && d.captions->enabled && !d.captions->words.empty();
    // A look that is stored but neutral counts as unedited.
    case EditorPane::camera: return d.look && !d.look->isNeutral();
    case EditorPane::split: return d.dividerSettings().isActive();
    // The tolerance hides tiny deviations: a volume of 1.004 is unedited, 0.99 is edited. Absent
    // voice isolation counts as off.
    case EditorPane::audio: return std::abs(d.volume - 1) > 0.005 || d.music.has_value() || d.voiceIsolation.value_or(false);
    }
    return false;
}

}  // namespace tessary::InspectorShell
