#pragma once

#include "document/EditDocument.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// The editor inspector's panes, in rail order.
enum class EditorPane { clip, background, cursor, captions, camera, split, audio };

// The rules of the editor inspector's column: which panes the rail offers, which one shows,
// its heading, its page tabs and which panes carry the "edited" mark. Pure functions.
namespace InspectorShell {

struct Selection {
    bool clip = false;
    bool zoom = false;
    bool layout = false;  // a fullscreen stretch
    bool scene = false;   // a layout region
    bool transition = false;

    bool any() const { return clip || zoom || layout || scene || transition; }
};

struct Tab {
    QString title;
    QString symbol;
};

// The stored name ("clip", "background" ...) and back; no pane for any other text.
QString name(EditorPane pane);
std::optional<EditorPane> paneNamed(const QString& name);
QString title(EditorPane pane);
QString symbol(EditorPane pane);
// The subtitle under the title (the clip pane's is the selection hint).
QString subtitle(EditorPane pane);

// Rail order, keeping the clip pane only while something is selected, the background pane
// only for desktop recordings and the split pane only when the recording has one.
std::vector<EditorPane> panes(bool somethingSelected, bool desktop, bool hasSplit);
// The clip pane while something is selected; else the stored pane when the rail offers it
// (and it is not the clip pane); else the first pane of the rail. The stored one is kept.
EditorPane shown(bool somethingSelected, std::optional<EditorPane> stored, const std::vector<EditorPane>& rail);
// The clip pane's title: the transition wins, then a layout region, a fullscreen stretch, a
// zoom, and a clip.
QString selectionTitle(const Selection& selection);
std::vector<Tab> tabs(EditorPane pane, bool hasCursorTimeline, bool desktop);
// The page a pane shows: the remembered one, at most its last tab; 0 without tabs.
int shownPage(int tabCount, std::optional<int> remembered);
bool isEdited(EditorPane pane, const EditDocument& document, bool hasCursorTimeline);

}  // namespace InspectorShell
}  // namespace tessary
