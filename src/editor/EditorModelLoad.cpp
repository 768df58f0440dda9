// Opening a recording: reading it and its sidecars in the background, choosing the edit, filling
// the live render state; and rebuilding the player's composition.
#include "editor/EditorModel.h"

#include "document/EditStore.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "editor/EditorLog.h"

#include "platform/files/FileNames.h"
#include "platform/files/Files.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <utility>

namespace tessary {

struct EditorModel::LoadResult {
    OpenedRecording recording;
    std::optional<EditDocument> stored;
    EditStore::StoredVersion storedVersion;
    std::optional<QString> unreadable;  // what the user is told of a stored edit that did not read
};

namespace {

// Why the movie of a loaded recording cannot be played, or none when it can.
std::optional<QString> unplayableReason(const OpenedRecording& recording) {
    const QString cannot = QStringLiteral("This recording can't be played. ");
    if (!recording.movie) return cannot + recording.movie.error().message();
    if (recording.movie->noMedia)
        return cannot + QStringLiteral("It holds no picture or sound: it was stopped before anything of it was saved.");
    return std::nullopt;
}

// A stored edit that is there but cannot be read (damaged, refused, or from a newer version) is
// moved aside at once, so the fresh edit's first save cannot touch it and the user can be told
// where it is. An edit of a recording whose length is unknown is never saved: then the file
// stays where it is. Returns what to tell, or none when there was no stored edit to read.
std::optional<QString> keepUnreadableEdit(const OpenedRecording& recording, const DocumentError& error,
                                          EditStore::StoredVersion& seen) {
    const QString& moviePath = recording.moviePath;
    const QString stored = files::sidecarPath(moviePath, EditStore::suffix);
    if (error.code != DocumentError::Code::cannotDecode && !QFileInfo(stored).isFile()) return std::nullopt;
    qCWarning(logEditor) << "the stored edit cannot be read; starting afresh" << stored << error.detail;
    const QString opened = QStringLiteral("The saved edit of this recording could not be read, so it opens as a new edit. ");
    const auto named = [](const QString& path) {
        return QStringLiteral("“%1” in the “.edits” folder beside the recording.").arg(files::fileName(path));
    };
    if (!recording.duration()) return opened + QStringLiteral("The old edit stays as ") + named(stored);
    auto kept = EditStore::keepAside(moviePath, QStringLiteral("unreadable"));
    if (!kept) {
        // It stays where it is; the first save tries again and writes nothing while it cannot.
        return opened + QStringLiteral("The old edit stays as ") + named(stored);
    }
    seen = {};
    return opened + QStringLiteral("The old edit was kept as ") + named(*kept);
}

}  // namespace

void EditorModel::startLoad() {
    QPointer<EditorModel> self(this);
    m_builds.run([self, recording = *m_recording]() mutable {
        LoadResult r{std::move(recording), std::nullopt, {}};
        r.recording.readRest();
        if (auto stored = EditStore::load(r.recording.moviePath, r.storedVersion)) r.stored = std::move(*stored);
        else r.unreadable = keepUnreadableEdit(r.recording, stored.error(), r.storedVersion);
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
    const auto changed = [this](auto was, auto now, auto signal) {
        if (was != now) emit(this->*signal)();
    };
    changed(before.duration().value_or(0.0), sourceDuration(), &EditorModel::sourceDurationChanged);
    changed(before.truncated(), sourceDamaged(), &EditorModel::sourceDamagedChanged);
    if (auto reason = unplayableReason(*m_recording); reason != m_unplayable) {
        m_unplayable = std::move(reason);
        qCWarning(logEditor) << "the recording cannot be played:" << *m_unplayable << moviePath();
        emit unplayableChanged();
    }
    if (sourceDamaged())
        qCWarning(logEditor) << "the recording is damaged: only its first" << sourceDuration() << "s decode" << moviePath();
    changed(before.isLandscape(), isLandscape(), &EditorModel::isLandscapeChanged);
    changed(before.recordedFPS(), recordedFPS(), &EditorModel::recordedFPSChanged);
    changed(before.screenSize(), screenSize(), &EditorModel::screenSizeChanged);
    changed(before.voiceTrack().has_value(), hasVoice(), &EditorModel::hasVoiceChanged);
    changed(before.sourceSizes, sourceSizes(), &EditorModel::sourceSizesChanged);

    if (r.unreadable != m_unreadableEdit) {
        m_unreadableEdit = std::move(r.unreadable);
        emit unreadableEditChanged();
    }
    const bool storedFits = r.stored && m_recording->fits(*r.stored);
    // A stored edit that does not fit is kept aside before the first save replaces it; an
    // unreadable one was kept aside while loading (or, when that failed, the store keeps it
    // aside at the first save, writing nothing while it cannot).
    m_history.saver().start(std::move(r.storedVersion), r.stored && !storedFits);
    if (storedFits) {
        setDocument(*r.stored);
    } else {
        if (r.stored) qCWarning(logEditor) << "the stored edit does not fit the recording; starting afresh" << moviePath();
        setDocument(m_recording->startingEdit());
    }
    if (!m_recording->duration())
        qCWarning(logEditor) << "cannot read the recording's length; the edit will not be saved" << moviePath();

    m_live.fill(document());
    if (privacy) m_live.lookBox()->setPrivacyValue(std::move(privacy));
    if (face) m_live.lookBox()->setFaceValue(std::move(face));

    m_builds.afterFirst([this] {
        if (!m_closed) {
            m_playback.observe();
            startBackgroundWork();
        }
        m_loaded = true;
        emit loaded();
    });
    scheduleRebuild();
}

std::vector<double> EditorModel::clickTimes(const EditDocument& document) const {
    if (!document.cursor) return {};
    const CursorSettings c = document.cursorSettings();
    if (!c.clickSound || c.hidden || !m_recording->cursorTimeline) return {};
    return m_recording->cursorTimeline->track().clicks;
}

void EditorModel::scheduleRebuild() {
    const double keep = m_playback.clock().sourceTime();
    m_builds.build(document(), m_recording, m_live.gain(), m_live.musicGain(), clickTimes(document()), this,
                   [this, keep](const EditDocument& built, Result<RenderedEdit, MediaError> rendered) {
                       landRebuild(keep, built, std::move(rendered));
                   });
}

void EditorModel::landRebuild(double keep, const EditDocument& document, Result<RenderedEdit, MediaError> rendered) {
    if (m_closed) return m_builds.finishFirst();
    auto fail = [&](const QString& message) {
        // The previous composition keeps playing; the next change of the edit tries again.
        qCWarning(logEditor) << "cannot build the edit's composition:" << message;
        if (m_builds.setError(message)) emit rebuildErrorChanged();
        m_builds.finishFirst();
    };
    if (!rendered) return fail(rendered.error().detail);
    const bool wasPlaying = isPlaying();
    if (auto st = m_live.replaceComposition(document, *rendered); !st) return fail(st.error().detail);
    if (m_builds.setError(std::nullopt)) emit rebuildErrorChanged();
    emit playerItemChanged();
    seek(keep);
    if (wasPlaying) m_playback.player().play();
    m_builds.finishFirst();
}

}  // namespace tessary
