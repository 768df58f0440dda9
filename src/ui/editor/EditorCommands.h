/*
 * Groups the editing commands as static functions that take the model as their first argument, so
 * the struct holds no state and calls share nothing but the model. Functions with an `editing`
 * flag expect true for the live steps of a drag and false for the call that ends it.
 */
#pragma once

#include "document/EditDocument.h"
#include "editor/EditorModel.h"

#include <optional>
#include <vector>

namespace tessary {

// The editor model's commands as the page calls them, in one place. Each forwards to the
// model's own operation of the same name; the page never edits a document itself.
struct EditorCommands {
    static void split(EditorModel& m, double t);
    static double snappedCutTime(const EditorModel& m, double t, double tolerance);
    // `after` is the id of the clip that ends at the cut, here and in moveCut().
    static void removeCut(EditorModel& m, const Uuid& after);
    static void mergeWithPrevious(EditorModel& m, const Uuid& id);
    // Without an id this acts on the current selection. The last kept clip cannot be removed.
    static void toggleRemoved(EditorModel& m, std::optional<Uuid> id);
    static void removeAllCuts(EditorModel& m);
    static void setSpeed(EditorModel& m, double speed, const Uuid& id);
    static void setSpeedForAll(EditorModel& m, double speed);
    // None when the clips differ in speed or there are no clips.
    static std::optional<double> commonSpeed(const EditorModel& m);
    static void moveCut(EditorModel& m, const Uuid& after, double t, bool editing);
    static void jumpToPreviousCut(EditorModel& m);
    static void jumpToNextCut(EditorModel& m);

    // The zoom starts at t and is shortened to fit before the next one; too small a gap adds
    // nothing.
    static void addZoom(EditorModel& m, double t);
    static void addZoomAtPlayhead(EditorModel& m);
    static void addLayout(EditorModel& m, double t, FullscreenTarget target);
    static void addLayoutAtPlayhead(EditorModel& m, FullscreenTarget target);
    // Without a kind, the choice depends on whether the recording has a split.
    static void addScene(EditorModel& m, double t, std::optional<SceneKind> kind);
    static void addSceneAtPlayhead(EditorModel& m, SceneKind kind);
    // The region is matched by its id and replaced whole; an unknown id changes nothing. The same
    // holds for layouts, scenes and transitions.
    static void setZoom(EditorModel& m, const ZoomRegion& region, bool editing);
    static void setLayout(EditorModel& m, const LayoutRegion& region, bool editing);
    static void setScene(EditorModel& m, const SceneRegion& region, bool editing);
    static void removeZoom(EditorModel& m, const Uuid& id);
    static void removeLayout(EditorModel& m, const Uuid& id);
    static void removeScene(EditorModel& m, const Uuid& id);
    static std::vector<SceneKind> sceneKinds(const EditorModel& m);

    static std::optional<TransitionSpot> transitionSpot(const EditorModel& m, double t);
    // `into` counts only for a transition on a cut. A place that already has a transition gets
    // that one selected, and changed if `kind` differs.
    static void addTransition(EditorModel& m, CutTransition::Place place, std::optional<Uuid> into,
                              std::optional<TransitionKind> kind);
    static void setTransition(EditorModel& m, const CutTransition& transition, bool editing);
    static void removeTransition(EditorModel& m, const Uuid& id);

    // Automatic and none mean the same.
    static void setAspect(EditorModel& m, std::optional<OutputAspect> aspect);
    static void setVolume(EditorModel& m, double volume, bool editing);
    // None takes the music out of the edit.
    static void setMusic(EditorModel& m, std::optional<MusicSettings> music, bool editing);
    static void setCursor(EditorModel& m, const CursorSettings& cursor, bool editing);

    static Size videoSize(const EditorModel& m);
    static Point fullscreenFocus(const EditorModel& m, const LayoutRegion& region, double t);
    static Size fullscreenContentSize(const EditorModel& m, FullscreenTarget target, double t);
};

} // namespace tessary
