#pragma once

#include "document/Captions.h"
#include "document/CursorSettings.h"
#include "document/FaceTrack.h"
#include "document/LayoutRegion.h"
#include "document/PrivacyTrack.h"
#include "layout/CameraLook.h"
#include "layout/CutTransition.h"
#include "layout/DesktopStyle.h"
#include "layout/DividerSettings.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"
#include "render/LookState.h"
#include "render/VoiceActivity.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tessary {

// The live render state of one edit: the settings that change the picture but not the timing,
// written by the editor (main thread) and read afresh by the frame function for every frame on
// the rendering threads, so a change shows in the next frame without a new composition.
//
// Lock rule: `m_lock` guards every value below and is held only to copy one value in or out,
// never for two values at once and never while anyone renders, decodes or waits. A frame may
// therefore combine values written at different moments; the next frame sees the whole update.
//
// Lists and the larger values are immutable snapshots (std::shared_ptr<const T>): a read copies
// a pointer, never a vector or a string, and a writer swaps in a new snapshot; the old one is
// released after the lock, by whoever lets go of it last. Lists are never null (empty instead);
// the optional values are null for none.
class LookBox {
public:
    template <class T>
    using Snapshot = std::shared_ptr<const T>;

    LookBox();
    LookBox(const LookBox&) = delete;
    LookBox& operator=(const LookBox&) = delete;

    // Every value an edit decides, each written under the lock on its own; the analysis values
    // and the zoom switch stay as they are.
    void store(const LookState& state);
    // A copy of every value an edit decides (for comparing with a fresh `LookState`).
    LookState lookState() const;

    // The camera look of the edit; neutral when new.
    CameraLook value() const;
    void setValue(const CameraLook& look);
    // The seam decoration; the default divider (style none) when new.
    Snapshot<DividerSettings> dividerValue() const;
    void setDividerValue(DividerSettings divider);
    Snapshot<std::vector<ZoomRegion>> zoomsValue() const;
    void setZoomsValue(std::vector<ZoomRegion> zooms);
    // False makes the renderer treat the zoom list as empty; the list itself stays.
    bool showsZoomValue() const;
    void setShowsZoomValue(bool shows);
    CursorSettings cursorValue() const;
    void setCursorValue(const CursorSettings& cursor);
    Snapshot<Captions> captionsValue() const;
    void setCaptionsValue(std::optional<Captions> captions);
    // The fullscreen regions (the document's fullscreens).
    Snapshot<std::vector<LayoutRegion>> layoutsValue() const;
    void setLayoutsValue(std::vector<LayoutRegion> layouts);
    Snapshot<std::vector<SceneRegion>> scenesValue() const;
    void setScenesValue(std::vector<SceneRegion> scenes);
    // The transitions placed on the output timeline.
    Snapshot<std::vector<PlacedTransition>> transitionsValue() const;
    void setTransitionsValue(std::vector<PlacedTransition> transitions);
    Snapshot<DesktopStyle> desktopValue() const;
    void setDesktopValue(std::optional<DesktopStyle> desktop);
    Snapshot<PrivacyTrack> privacyValue() const;
    void setPrivacyValue(std::optional<PrivacyTrack> privacy);
    Snapshot<FaceTrack> faceValue() const;
    void setFaceValue(std::optional<FaceTrack> face);
    Snapshot<VoiceActivity> voiceValue() const;
    void setVoiceValue(std::optional<VoiceActivity> voice);

private:
    template <class T>
    T read(const T& field) const {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <class T>
    void write(T& field, T value) {
        // The previous value leaves this scope after the lock is released, so freeing a large
        // snapshot never happens under the lock.
        T old = std::move(value);
        {
            std::lock_guard lock(m_lock);
            std::swap(field, old);
        }
    }

    mutable std::mutex m_lock;
    CameraLook m_value;
    Snapshot<DividerSettings> m_dividerValue;
    Snapshot<std::vector<ZoomRegion>> m_zoomsValue;
    bool m_showsZoomValue = true;
    CursorSettings m_cursorValue;
    Snapshot<Captions> m_captionsValue;
    Snapshot<std::vector<LayoutRegion>> m_layoutsValue;
    Snapshot<std::vector<SceneRegion>> m_scenesValue;
    Snapshot<std::vector<PlacedTransition>> m_transitionsValue;
    Snapshot<DesktopStyle> m_desktopValue;
    Snapshot<PrivacyTrack> m_privacyValue;
    Snapshot<FaceTrack> m_faceValue;
    Snapshot<VoiceActivity> m_voiceValue;
};

}  // namespace tessary
