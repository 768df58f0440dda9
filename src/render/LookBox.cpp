/*
 * Keeps the current value of each render setting behind one lock and gives readers copies. A
 * setter for a list or larger value builds a new snapshot first and then swaps it in through
 * write; a getter copies the pointer or the small value out through read. store and lookState go
 * through the edit's settings one by one with these same setters and getters, so neither may be
 * called with m_lock held: the mutex is not recursive.
 */
#include "render/LookBox.h"

namespace tessary {

namespace {
// Runs while the arguments of write are evaluated, before the lock is taken, so the allocation
// does not make readers wait.
template <class T>
std::shared_ptr<const T> snapshot(T value) {
    return std::make_shared<const T>(std::move(value));
}
// Overload resolution prefers this version for an optional, so an unset value becomes a null
// pointer, not a snapshot holding an empty optional.
template <class T>
std::shared_ptr<const T> snapshot(std::optional<T> value) {
    return value ? std::make_shared<const T>(std::move(*value)) : nullptr;
}
}  // namespace

// The divider and the lists need a snapshot from the start because lookState dereferences them
// without a test. Captions, desktop, privacy, face and voice start as null pointers, which mean
// none.
LookBox::LookBox()
    : m_dividerValue(snapshot(DividerSettings{})),
      m_zoomsValue(snapshot(std::vector<ZoomRegion>{})),
      m_layoutsValue(snapshot(std::vector<LayoutRegion>{})),
      m_scenesValue(snapshot(std::vector<SceneRegion>{})),
      m_transitionsValue(snapshot(std::vector<PlacedTransition>{})) {}

// Values taken by value are copied from `s` at each call, outside the lock, and then moved into
// their snapshot. A setting added to LookState needs a line here and in lookState, or the box
// keeps its old value and the comparison with a fresh state goes wrong.
void LookBox::store(const LookState& s) {
    setValue(s.look);
    setDividerValue(s.divider);
    setZoomsValue(s.zooms);
    setCursorValue(s.cursor);
    setCaptionsValue(s.captions);
    setLayoutsValue(s.layouts);
    setScenesValue(s.scenes);
    setTransitionsValue(s.transitions);
    setDesktopValue(s.desktop);
}

LookState LookBox::lookState() const {
    LookState s;
    s.look = value();
    // The returned pointer lives until the end of the statement, so the snapshot survives the copy
    // even if a setter replaces it meanwhile.
    s.divider = *dividerValue();
    s.zooms = *zoomsValue();
    s.cursor = cursorValue();
    // Null leaves the optional unset, which mirrors how snapshot stored it.
    if (const auto captions = captionsValue()) s.captions = *captions;
    s.layouts = *layoutsValue();
    s.scenes = *scenesValue();
    s.transitions = *transitionsValue();
    if (const auto desktop = desktopValue()) s.desktop = *desktop;
    return s;
}

// The look, the pointer settings and the zoom switch are held directly, so these getters copy the
// whole value under the lock.
CameraLook LookBox::value() const { return read(m_value); }
void LookBox::setValue(const CameraLook& look) { write(m_value, look); }

LookBox::Snapshot<DividerSettings> LookBox::dividerValue() const { return read(m_dividerValue); }
void LookBox::setDividerValue(DividerSettings divider) { write(m_dividerValue, snapshot(std::move(divider))); }

LookBox::Snapshot<std::vector<ZoomRegion>> LookBox::zoomsValue() const { return read(m_zoomsValue); }
void LookBox::setZoomsValue(std::vector<ZoomRegion> zooms) { write(m_zoomsValue, snapshot(std::move(zooms))); }

bool LookBox::showsZoomValue() const { return read(m_showsZoomValue); }
void LookBox::setShowsZoomValue(bool shows) { write(m_showsZoomValue, shows); }

CursorSettings LookBox::cursorValue() const { return read(m_cursorValue); }
void LookBox::setCursorValue(const CursorSettings& cursor) { write(m_cursorValue, cursor); }

LookBox::Snapshot<Captions> LookBox::captionsValue() const { return read(m_captionsValue); }
void LookBox::setCaptionsValue(std::optional<Captions> captions) { write(m_captionsValue, snapshot(std::move(captions))); }

LookBox::Snapshot<std::vector<LayoutRegion>> LookBox::layoutsValue() const { return read(m_layoutsValue); }
void LookBox::setLayoutsValue(std::vector<LayoutRegion> layouts) { write(m_layoutsValue, snapshot(std::move(layouts))); }

LookBox::Snapshot<std::vector<SceneRegion>> LookBox::scenesValue() const { return read(m_scenesValue); }
void LookBox::setScenesValue(std::vector<SceneRegion> scenes) { write(m_scenesValue, snapshot(std::move(scenes))); }

LookBox::Snapshot<std::vector<PlacedTransition>> LookBox::transitionsValue() const { return read(m_transitionsValue); }
void LookBox::setTransitionsValue(std::vector<PlacedTransition> transitions) {
    write(m_transitionsValue, snapshot(std::move(transitions)));
}

LookBox::Snapshot<DesktopStyle> LookBox::desktopValue() const { return read(m_desktopValue); }
void LookBox::setDesktopValue(std::optional<DesktopStyle> desktop) { write(m_desktopValue, snapshot(std::move(desktop))); }

// Passing no value to this setter, or to the face and voice setters below, makes later reads
// return null, so callers test the pointer first. A frame that already holds the old snapshot can
// go on using it.
LookBox::Snapshot<PrivacyTrack> LookBox::privacyValue() const { return read(m_privacyValue); }
void LookBox::setPrivacyValue(std::optional<PrivacyTrack> privacy) { write(m_privacyValue, snapshot(std::move(privacy))); }

LookBox::Snapshot<FaceTrack> LookBox::faceValue() const { return read(m_faceValue); }
void LookBox::setFaceValue(std::optional<FaceTrack> face) { write(m_faceValue, snapshot(std::move(face))); }

LookBox::Snapshot<VoiceActivity> LookBox::voiceValue() const { return read(m_voiceValue); }
void LookBox::setVoiceValue(std::optional<VoiceActivity> voice) { write(m_voiceValue, snapshot(std::move(voice))); }

}  // namespace tessary
