// The commit point: every change of the edit is stored, pushed to the live render state,
// registered for undo, saved, and shown by a redraw or a rebuild from here.
#include "editor/EditorModel.h"

#include "editor/EditorLog.h"
#include "effects/VoiceIsolation.h"
#include "layout/DesktopStyle.h"
#include "platform/files/Files.h"

#include <QPointer>

namespace tessary {

namespace {

bool clicksOn(const EditDocument& d) {
    const CursorSettings c = d.cursorSettings();
    return c.clickSound && !c.hidden;
}

std::optional<MusicSettings> withoutVolume(std::optional<MusicSettings> music) {
    if (music) music->volume = 0;
    return music;
}

template <class T>
bool contains(const std::optional<std::vector<T>>& list, const Uuid& id) {
    if (!list) return false;
    for (const auto& item : *list)
        if (item.id == id) return true;
    return false;
}

// The kinds of selection whose item is gone from `next`.
void dropGone(EditSelection& selected, const EditDocument& next, EditSelection::Kind kind) {
    const auto id = selected.id(kind);
    if (!id) return;
    bool kept = true;
    switch (kind) {
    case EditSelection::Kind::clip: kept = contains(std::optional(next.segments), *id); break;
    case EditSelection::Kind::zoom: kept = contains(next.zooms, *id); break;
    case EditSelection::Kind::layout: kept = contains(next.fullscreens, *id); break;
    case EditSelection::Kind::scene: kept = contains(next.scenes, *id); break;
    case EditSelection::Kind::transition: kept = contains(next.transitions, *id); break;
    }
    if (!kept) selected.set(kind, std::nullopt);
}

// A change that needs a new composition: what sits where on the output timeline.
bool structural(const EditDocument& next, const EditDocument& old) {
    return next.segments != old.segments || withoutVolume(next.music) != withoutVolume(old.music) ||
           clicksOn(next) != clicksOn(old) ||
           next.fullscreens.value_or(std::vector<LayoutRegion>{}).empty() !=
               old.fullscreens.value_or(std::vector<LayoutRegion>{}).empty() ||
           next.aspect != old.aspect;
}

}  // namespace

void EditorModel::apply(EditDocument document, const QString& action) { commit(std::move(document), action, true); }

void EditorModel::dragUpdate(const EditDocument& document, const QString& action) {
    m_history.beginDrag(action);
    setDocument(document);
    // The live value shows at once through the render state; the commit pushes it again.
    m_live.fill(document);
    redrawFrame();
}

void EditorModel::liveEdit(const EditDocument& document, const QString& action) {
    m_history.beginDrag(action);
    setDocument(document);
    m_live.show(document);
}

void EditorModel::commitDrag(EditDocument final, const QString& action) {
    if (auto before = m_history.endDrag()) {
        setDocument(*before);
        m_live.fill(*before);
    }
    apply(std::move(final), action);
}

void EditorModel::commit(EditDocument next, const QString& action, bool registerUndo) {
    const EditDocument old = document();
    if (next.segments != old.segments) next.pruneTransitions();
    if (next == old) return;

    setDocument(next);
    m_live.gain()->setGain(float(next.volume));

    // The live render state, pushed only when it differs from the new edit's; the selections of
    // regions and transitions that are gone are cleared.
    const LookState shown = m_live.lookBox()->lookState();
    LookState state = LookState::of(next, m_recording->sources);
    if (state != shown) {
        if (state.transitions != shown.transitions) dropGone(m_selected, next, EditSelection::Kind::transition);
        LookState others = state;
        others.transitions = shown.transitions;
        if (others != shown)
            for (auto kind : {EditSelection::Kind::scene, EditSelection::Kind::layout, EditSelection::Kind::zoom})
                dropGone(m_selected, next, kind);
        m_live.lookBox()->store(state);
        redrawFrame();
    }

    if (registerUndo)
        m_history.push(old, next, action, [self = QPointer<EditorModel>(this)](const EditDocument& d, const QString& name) {
            if (self) self->commit(d, name, false);
        });
    save(next);
    m_live.musicGain()->setGain(next.music ? float(next.music->volume) : 0.0f);

    // A new or removed song shows its own waveform.
    if (old.music.has_value() != next.music.has_value() || (old.music && next.music && old.music->file != next.music->file))
        loadMusicWaveform();
    // A desktop style the user chose becomes the one new recordings start from.
    if (m_settings && isDesktop() && next.desktop && (!old.desktop || !(*old.desktop == *next.desktop)))
        DesktopStyle::remember(*next.desktop, *m_settings);
    // Voice isolation switched on without its sound starts the job, which rebuilds when done; any
    // other change of the setting rebuilds at once.
    const bool voiceSwitched = next.voiceIsolation != old.voiceIsolation;
    const bool voiceNeedsJob = next.voiceIsolation.value_or(false) && !VoiceIsolation::isReady(m_recording->moviePath);
    const bool voiceChange = voiceSwitched && !voiceNeedsJob;
    if (voiceChange) voiceChanged();
    if (voiceSwitched && voiceNeedsJob) ensureVoiceIsolation();

    // A change that needs per-frame processing for the first time shows at once, also while
    // playing: the player had no frame function to read the new settings.
    const bool needsFunctionNow = m_live.renderFormat() && m_live.needsComposition() && !m_live.drawsPerFrame();
    if (structural(next, old)) {
        dropGone(m_selected, next, EditSelection::Kind::clip);
        scheduleRebuild();
    } else if (m_builds.failed() && !voiceChange) {
        scheduleRebuild();
    } else if (needsFunctionNow && isPlaying()) {
        m_live.redraw();
    }
}

void EditorModel::save(const EditDocument& document) {
    if (!m_recording->duration().has_value()) {
        // Without the recording's length the fresh edit may be wrong; never let it replace the
        // stored one.
        qCWarning(logEditor) << "not saving the edit: the recording's length is unknown" << m_recording->moviePath;
        m_history.saver().refuse(tr("The edit of “%1” cannot be saved because the recording cannot be read.")
                                     .arg(files::fileName(m_recording->moviePath)));
        return;
    }
    m_history.saver().save(document);
}

void EditorModel::redrawFrame() {
    if (!isPlaying()) m_live.requestRedraw();
}

void EditorModel::voiceChanged() {
    scheduleRebuild();
    m_playback.resetScrubSound();
    loadWaveform();  // the waveform follows the heard sound
}

}  // namespace tessary
