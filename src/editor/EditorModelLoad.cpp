// Opening a recording: reading it and its sidecars in the background, choosing the edit, filling
// the live render state; and rebuilding the player's composition.
#include "editor/EditorModel.h"

#include "document/EditStore.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "effects/VoiceIsolation.h"

#include <cmath>
#include <utility>

namespace tessary {

struct EditorModel::LoadResult {
    OpenedRecording recording;
    std::optional<EditDocument> stored;
    EditStore::StoredVersion storedVersion;
};

namespace {

// A stored edit fits the recording when its last segment ends less than 0.25 s from its end.
bool fits(const EditDocument& document, double duration) {
    const double end = document.segments.empty() ? 0 : document.segments.back().end;
    return std::abs(end - duration) < 0.25;
}

}  // namespace

void EditorModel::startLoad() {
    QPointer<EditorModel> self(this);
    m_pool.start([self, recording = *m_recording]() mutable {
        LoadResult r{std::move(recording), std::nullopt, {}};
        r.recording.readRest();
        if (auto stored = EditStore::load(r.recording.moviePath, r.storedVersion)) r.stored = std::move(*stored);
        QMetaObject::invokeMethod(
            self.data(),
            [self, r = std::move(r)]() mutable {
                if (self) self->finishLoad(std::move(r));
            },
            Qt::QueuedConnection);
    });
}

void EditorModel::finishLoad(LoadResult r) {
    const OpenedRecording before = *m_recording;
    auto opened = std::make_shared<OpenedRecording>(std::move(r.recording));
    std::optional<PrivacyTrack> privacy = std::exchange(opened->privacy, std::nullopt);
    std::optional<FaceTrack> face = std::exchange(opened->face, std::nullopt);
    m_recording = std::move(opened);
    emit cursorTimelineChanged();
    if (m_closed) {
        m_loaded = true;
        emit loaded();
        return;
    }
    m_storedVersion = std::move(r.storedVersion);
    const auto changed = [this](auto was, auto now, auto signal) {
        if (was != now) emit(this->*signal)();
    };
    changed(before.duration().value_or(0.0), sourceDuration(), &EditorModel::sourceDurationChanged);
    changed(before.truncated(), sourceDamaged(), &EditorModel::sourceDamagedChanged);
    if (sourceDamaged())
        qCWarning(logEditor) << "the recording is damaged: only its first" << sourceDuration() << "s decode" << moviePath();
    changed(before.isLandscape(), isLandscape(), &EditorModel::isLandscapeChanged);
    changed(before.recordedFPS(), recordedFPS(), &EditorModel::recordedFPSChanged);
    changed(before.screenSize(), screenSize(), &EditorModel::screenSizeChanged);
    changed(before.voiceTrack().has_value(), hasVoice(), &EditorModel::hasVoiceChanged);
    changed(before.sourceSizes, sourceSizes(), &EditorModel::sourceSizesChanged);

    if (r.stored && fits(*r.stored, sourceDuration())) {
        setDocument(*r.stored);
    } else {
        // A stored edit that does not fit is kept aside before the first save replaces it; an
        // unreadable one the store keeps aside itself.
        m_storedEditUnfit = r.stored.has_value();
        if (r.stored) qCWarning(logEditor) << "the stored edit does not fit the recording; starting afresh" << moviePath();
        EditDocument fresh(sourceDuration());
        if (cursorTimeline() && !cursorTimeline()->track().showsCursor) {
            CursorSettings hidden;
            hidden.hidden = true;
            fresh.cursor = hidden;
        }
        setDocument(fresh);
    }
    if (!m_recording->duration())
        qCWarning(logEditor) << "cannot read the recording's length; the edit will not be saved" << moviePath();

    fillLiveState();
    if (privacy) m_lookBox->setPrivacyValue(std::move(privacy));
    if (face) m_lookBox->setFaceValue(std::move(face));

    m_afterFirstBuild = [this] {
        if (!m_closed) {
            m_timeObserver = connect(&m_player, &EditPlayer::periodicTime, this, &EditorModel::onPeriodicTime);
            startBackgroundWork();
        }
        m_loaded = true;
        emit loaded();
    };
    scheduleRebuild();
}

void EditorModel::fillLiveState() {
    const EditDocument& d = m_storedDocument;
    m_lookBox->store(LookState::of(d, m_recording->sources));
    m_gain->setGain(float(d.volume));
    m_musicGain->setGain(d.music ? float(d.music->volume) : 0.0f);
}

std::vector<double> EditorModel::clickTimes(const EditDocument& document) const {
    if (!document.cursor) return {};
    const CursorSettings c = document.cursorSettings();
    if (!c.clickSound || c.hidden || !m_recording->cursorTimeline) return {};
    return m_recording->cursorTimeline->track().clicks;
}

bool EditorModel::needsComposition() const {
    if (!m_lookBox->value().isNeutral()) return true;
    if (m_lookBox->dividerValue()->isActive() && hasSplit()) return true;
    if (!m_lookBox->zoomsValue()->empty()) return true;
    if (m_recording->cursorTimeline && !m_lookBox->cursorValue().hidden) return true;
    if (auto captions = m_lookBox->captionsValue(); captions && captions->enabled && !captions->words.empty()) return true;
    if (!m_lookBox->layoutsValue()->empty()) return true;
    if (isDesktop()) return true;
    return !m_lookBox->transitionsValue()->empty();
}

std::shared_ptr<FrameFunction> EditorModel::frameFunctionFor(const EditDocument& document,
                                                             std::shared_ptr<const Composition> composition, Size size,
                                                             float rate) const {
    if (!needsComposition() || !m_frameBuilder) return nullptr;
    return m_frameBuilder(FrameInputs{document, std::move(composition), m_lookBox, m_recording->cameraTrack,
                                      m_recording->cursorTimeline, m_recording->sources, size, rate, m_relayout,
                                      m_desktopCompositor});
}

void EditorModel::finishFirstBuild() {
    if (auto done = std::exchange(m_afterFirstBuild, {})) done();
}

void EditorModel::scheduleRebuild() {
    // No debounce: each build supersedes the one before, and only the newest lands.
    const double keep = m_clock.sourceTime();
    const std::uint64_t generation = ++m_rebuildGeneration;
    const EditDocument document = m_storedDocument;
    const auto clicks = clickTimes(document);
    QPointer<EditorModel> self(this);
    m_pool.start([self, generation, keep, document, clicks, recording = m_recording, gain = m_gain,
                  musicGain = m_musicGain]() mutable {
        auto rendered = render(document, *recording, gain, musicGain, clicks);
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, keep, document = std::move(document), rendered = std::move(rendered)]() mutable {
                if (self) self->landRebuild(generation, keep, document, std::move(rendered));
            },
            Qt::QueuedConnection);
    });
}

void EditorModel::landRebuild(std::uint64_t generation, double keep, const EditDocument& document,
                              Result<RenderedEdit, MediaError> rendered) {
    if (m_closed) return finishFirstBuild();
    if (generation != m_rebuildGeneration) return;
    auto fail = [&](const QString& message) {
        // The previous composition keeps playing; the next change of the edit tries again.
        qCWarning(logEditor) << "cannot build the edit's composition:" << message;
        m_rebuildFailed = true;
        setOptional(m_rebuildError, std::optional<QString>(message), &EditorModel::rebuildErrorChanged);
        finishFirstBuild();
    };
    if (!rendered) return fail(rendered.error().detail);
    auto function = frameFunctionFor(document, rendered->composition, rendered->renderSize, rendered->frameRate);
    const bool wasPlaying = m_isPlaying;
    const bool drawsPerFrame = function != nullptr;
    if (auto st = m_player.replaceComposition(rendered->composition, rendered->audioMix, rendered->renderSize,
                                              rendered->frameRate, std::move(function));
        !st)
        return fail(st.error().detail);
    m_renderFormat = RenderFormat{rendered->renderSize, rendered->frameRate};
    m_drawsPerFrame = drawsPerFrame;
    m_rebuildFailed = false;
    setOptional(m_rebuildError, std::optional<QString>(), &EditorModel::rebuildErrorChanged);
    emit playerItemChanged();
    seek(keep);
    if (wasPlaying) m_player.play();
    finishFirstBuild();
}

void EditorModel::onPeriodicTime(double outputSeconds) {
    if (m_player.status() == PlaybackStatus::playing && m_seeksInFlight == 0)
        m_clock.setSourceTime(m_storedDocument.sourceTime(outputSeconds));
}

}  // namespace tessary
