#pragma once

#include "document/Captions.h"
#include "document/CursorSettings.h"
#include "document/EditDocument.h"
#include "document/LayoutRegion.h"
#include "document/SourceInfo.h"
#include "layout/CameraLook.h"
#include "layout/CutTransition.h"
#include "layout/DesktopStyle.h"
#include "layout/DividerSettings.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <optional>
#include <vector>

namespace tessary {

// The part of the frame renderer's live state that an edit decides: every picture setting of an
// `EditDocument`, with the defaults filled in. The rest of the render state comes from the
// recording's analysis (privacy spots, face track, voice activity) and from the view (whether
// zooms show), never from the document.
//
// The player, the export and the edit preview all fill their `LookBox` from `LookState::of`, so
// the three draw the same edit alike and a new picture setting is added here once. Equality
// decides whether the player needs a redraw after a commit.
struct LookState {
    CameraLook look;          // neutral when the edit has none
    DividerSettings divider;  // the default divider when the edit has none
    std::vector<ZoomRegion> zooms;
    CursorSettings cursor;  // the default pointer settings when none
    std::optional<Captions> captions;
    std::vector<LayoutRegion> layouts;  // the fullscreen regions
    std::vector<SceneRegion> scenes;
    std::vector<PlacedTransition> transitions;  // placed on the output timeline
    std::optional<DesktopStyle> desktop;        // desktop recordings only

    friend bool operator==(const LookState&, const LookState&) = default;

    // The state of `document` on the recording described by `sources` (none when the recording
    // has no source sidecar). Pure; any thread.
    static LookState of(const EditDocument& document, const std::optional<SourceInfo>& sources);
};

// The desktop style an edit draws with: its own, else the one recorded in the first live layout,
// else the default style.
DesktopStyle editedDesktopStyle(const EditDocument& document, const std::optional<SourceInfo>& sources);

}  // namespace tessary
