// The commit point: every change of the edit is stored, pushed to the live render state,
// registered for undo, saved, and shown by a redraw or a rebuild from here.
#include "editor/EditorModel.h"

#include "document/EditStore.h"
#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "effects/ScrubAudio.h"
#include "effects/VoiceIsolation.h"
#include "layout/DesktopStyle.h"
#include "platform/files/Files.h"

#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

namespace tessary {

// One committed change. The change is already in place when it is pushed, so the first redo
// does nothing; undo and redo commit the other document again without registering anew, through
// `restore`, which does nothing once the model is gone.
class EditCommit final : public QUndoCommand {
public:
    using Restore = std::function<void(const EditDocument&, const QString& action)>;
    EditCommit(Restore restore, EditDocument before, EditDocument after, const QString& action)
        : QUndoCommand(action), m_restore(std::move(restore)), m_before(std::move(before)), m_after(std::move(after)) {}

    void undo() override { m_restore(m_before, text()); }
    void redo() override {
        if (std::exchange(m_first, false)) return;
        m_restore(m_after, text());
    }

private:
    Restore m_restore;
    EditDocument m_before;
    EditDocument m_after;
    bool m_first = true;
};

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

}  // namespace

void EditorModel::apply(EditDocument document, const QString& action) { commit(std::move(document), action, true); }

void EditorModel::beginDrag(const QString& action) {
    if (m_documentAtDragStart) return;
    m_documentAtDragStart = m_storedDocument;
    m_dragAction = action;
}

void EditorModel::dragUpdate(const EditDocument& document, const QString& action) {
    beginDrag(action);
    setDocument(document);
    m_gain->setGain(float(document.volume));
    m_musicGain->setGain(document.music ? float(document.music->volume) : 0.0f);
    // The live value shows at once through the render state; the commit pushes it again.
    m_lookBox->store(LookState::of(document, m_recording->sources));
    redrawFrame();
}

void EditorModel::commitDrag(EditDocument final, const QString& action) {
    if (auto before = std::exchange(m_documentAtDragStart, std::nullopt)) {
        setDocument(*before);
        fillLiveState();
    }
    apply(std::move(final), action);
}

void EditorModel::commit(EditDocument next, const QString& action, bool registerUndo) {
    const EditDocument old = m_storedDocument;
    if (next.segments != old.segments) next.pruneTransitions();
    if (next == old) return;

    setDocument(next);
    m_gain->setGain(float(next.volume));

    // The live render state, pushed only when it differs from the new edit's; the selections of
    // regions and transitions that are gone are cleared.
    const LookState shown = m_lookBox->lookState();
    LookState state = LookState::of(next, m_recording->sources);
    if (state != shown) {
        if (state.transitions != shown.transitions && m_selectedTransition &&
            !contains(next.transitions, *m_selectedTransition))
            setSelectedTransition(std::nullopt);
        LookState others = state;
        others.transitions = shown.transitions;
        if (others != shown) {
            if (m_selectedScene && !contains(next.scenes, *m_selectedScene)) setSelectedScene(std::nullopt);
            if (m_selectedLayout && !contains(next.fullscreens, *m_selectedLayout)) setSelectedLayout(std::nullopt);
            if (m_selectedZoom && !contains(next.zooms, *m_selectedZoom)) setSelectedZoom(std::nullopt);
        }
        m_lookBox->store(state);
        redrawFrame();
    }

    if (registerUndo && m_undoStack) {
        auto restore = [self = QPointer<EditorModel>(this)](const EditDocument& document, const QString& name) {
            if (self) self->commit(document, name, false);
        };
        m_undoStack->push(new EditCommit(std::move(restore), old, next, action));
    }
    save(next);
    m_musicGain->setGain(next.music ? float(next.music->volume) : 0.0f);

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

    const bool structural = next.segments != old.segments || withoutVolume(next.music) != withoutVolume(old.music) ||
                            clicksOn(next) != clicksOn(old) ||
                            next.fullscreens.value_or(std::vector<LayoutRegion>{}).empty() !=
                                old.fullscreens.value_or(std::vector<LayoutRegion>{}).empty() ||
                            next.aspect != old.aspect;
    // A change that needs per-frame processing for the first time shows at once, also while
    // playing: the player had no frame function to read the new settings.
    const bool needsFunctionNow = m_renderFormat && needsComposition() && !m_drawsPerFrame;
    if (structural) {
        if (m_selection && !contains(std::optional(next.segments), *m_selection)) setSelection(std::nullopt);
        scheduleRebuild();
    } else if (m_rebuildFailed && !voiceChange) {
        scheduleRebuild();
    } else if (needsFunctionNow && m_isPlaying) {
        performRedraw();
    }
}

void EditorModel::save(const EditDocument& document) {
    const QString movieName = files::fileName(m_recording->moviePath);
    const auto failed = [&](const QString& text) {
        const bool fresh = m_saveError != text;
        setOptional(m_saveError, std::optional<QString>(text), &EditorModel::saveErrorChanged);
        if (fresh) emit notice(text);
    };
    if (!m_recording->duration().has_value()) {
        // Without the recording's length the fresh edit may be wrong; never let it replace the
        // stored one.
        qCWarning(logEditor) << "not saving the edit: the recording's length is unknown" << m_recording->moviePath;
        failed(tr("The edit of “%1” cannot be saved because the recording cannot be read.").arg(movieName));
        return;
    }
    if (std::exchange(m_storedEditUnfit, false)) {
        if (auto kept = EditStore::keepAside(m_recording->moviePath, QStringLiteral("earlier edit")); !kept) {
            m_storedEditUnfit = true;
            failed(sidecar::noticeText(kept.error()));
            return;
        }
    }
    auto saved = EditStore::save(document, m_recording->moviePath, m_storedVersion);
    if (!saved) {
        qCWarning(logEditor) << "cannot save the edit:" << saved.error().message() << saved.error().detail;
        failed(sidecar::noticeText(saved.error()));
        return;
    }
    if (m_saveError) clearSaveError();
    if (saved->keptAside)
        emit notice(tr("The edit of “%1” was also changed in another window. That version was kept as “%2”.")
                        .arg(movieName, files::fileName(*saved->keptAside)));
}

void EditorModel::redrawFrame() {
    if (m_isPlaying || m_redrawScheduled) return;
    const double now = m_hostClock.nsecsElapsed() / 1e9;
    const double delay = m_lastRedraw < 0 ? 0.0 : std::max(0.0, m_lastRedraw + 1.0 / 60.0 - now);
    m_redrawScheduled = true;
    QTimer::singleShot(int(std::ceil(delay * 1000)), this, [this] {
        m_redrawScheduled = false;
        m_lastRedraw = m_hostClock.nsecsElapsed() / 1e9;
        performRedraw();
    });
}

void EditorModel::performRedraw() {
    if (!m_renderFormat || !m_player.composition()) return;
    auto function = frameFunctionFor(m_storedDocument, m_player.composition(), m_renderFormat->size, m_renderFormat->rate);
    m_drawsPerFrame = function != nullptr;
    m_player.setFrameFunction(std::move(function));
}

void EditorModel::voiceChanged() {
    scheduleRebuild();
    m_scrubAudio->reset();
    loadWaveform();  // the waveform follows the heard sound
}

}  // namespace tessary
