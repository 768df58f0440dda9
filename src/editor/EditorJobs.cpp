// The editor's background jobs: the privacy scan and the face scan of desktop recordings, voice
// isolation and the transcript.
//
// Threads: every job is started and ended on the GUI thread; its work runs on the model's job
// pool ("app.tessary.editor.jobs", background priority), which reports progress by queued calls
// in the order made, the ending last. A job's handle (m_privacyTask, ...) is set exactly while it
// runs and holds its stop source: close() requests the stop, and an ending that sees the stop
// (or a closed model) saves and shows nothing. Results are saved beside the recording, so a
// later opening reads them instead of working again.
#include "editor/EditorModel.h"

#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SidecarFile.h"
#include "editor/CaptionEdits.h"
#include "editor/EditorLog.h"
#include "effects/FaceScanner.h"
#include "effects/PrivacyScan.h"
#include "effects/Transcriber.h"
#include "effects/VoiceIsolation.h"
#include "platform/core/ThreadName.h"

#include <stop_token>

namespace tessary {

struct EditorModel::Job {
    std::stop_source stop;
};

namespace {

// Runs `work` on the job pool at background priority, handing it a progress sink that posts
// to the GUI thread, then `land` with its result on the GUI thread.
template <class Progress, class Work, class Land>
void runJob(QThreadPool& pool, QPointer<EditorModel> self, Progress progress, Work work, Land land) {
    pool.start([self, progress = std::move(progress), work = std::move(work), land = std::move(land)]() mutable {
        setCurrentThreadName("app.tessary.editor.jobs");
        lowerCurrentThreadPriority();
        auto post = [self, progress](auto... value) {
            QMetaObject::invokeMethod(
                self.data(), [self, progress, value...] {
                    if (self) progress(value...);
                },
                Qt::QueuedConnection);
        };
        auto result = work(post);
        QMetaObject::invokeMethod(
            self.data(), [self, land = std::move(land), result = std::move(result)]() mutable {
                if (self) land(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

std::shared_ptr<EditorModel::Job> EditorModel::startJob() { return std::make_shared<Job>(); }

void EditorModel::endJob(const std::shared_ptr<Job>& job) {
    // Waiters whose last awaited job this was are called now, in the order they asked.
    std::vector<std::function<void()>> ready;
    for (auto it = m_jobWaiters.begin(); it != m_jobWaiters.end();) {
        std::erase(it->jobs, job);
        if (it->jobs.empty()) {
            ready.push_back(std::move(it->then));
            it = m_jobWaiters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& then : ready) then();
}

void EditorModel::whenJobsEnd(bool includeScans, std::function<void()> then) {
    JobWaiter waiter;
    if (m_voiceTask) waiter.jobs.push_back(m_voiceTask);
    if (includeScans && m_privacyTask) waiter.jobs.push_back(m_privacyTask);
    if (includeScans && m_faceTask) waiter.jobs.push_back(m_faceTask);
    if (waiter.jobs.empty()) {
        if (then) then();
        return;
    }
    waiter.then = std::move(then);
    m_jobWaiters.push_back(std::move(waiter));
}

void EditorModel::cancelJobs() {
    for (const auto& job : {m_privacyTask, m_faceTask, m_voiceTask, m_transcriptTask})
        if (job) job->stop.request_stop();
    if (m_transitionPreview) *m_transitionPreview = true;
    m_transitionPreview.reset();
}

void EditorModel::startBackgroundWork() {
    // After the first composition: the pictures and sizes the views need, then the jobs.
    loadMusicWaveform();
    loadCameraStill();
    ensurePrivacyScan();
    ensureFaceScan();
    loadWaveform();
    ensureVoiceIsolation();
}

// --- The privacy scan: stills of the screen movie every 0.5 s searched for text and faces.

void EditorModel::ensurePrivacyScan() {
    if (m_closed || !isDesktop()) return;
    const DesktopStyle style = desktopStyle(m_storedDocument);
    if (!style.hideSensitive && !style.hideFaces) return;
    if (m_lookBox->privacyValue() || m_privacyTask) return;
    if (auto stored = PrivacyStore::load(m_recording->moviePath)) {
        m_lookBox->setPrivacyValue(std::move(*stored));
        return redrawFrame();
    }
    auto job = startJob();
    m_privacyTask = job;
    setOptional(m_privacyScanError, std::nullopt, &EditorModel::privacyScanErrorChanged);
    setPrivacyScan(0.0);
    runJob(
        m_jobPool, this,
        [this, job](double fraction) {
            if (m_privacyTask == job) setPrivacyScan(std::min(fraction, 1.0));
        },
        [screen = sidecar::sidecarPath(m_recording->moviePath, ".screen.mov"), stop = job->stop.get_token()](auto post) {
            PrivacyScan::Options options;
            options.step = 0.5;
            options.maximumSide = 2560;
            return PrivacyScan::run(screen, options, [&](double f) { post(f); }, stop);
        },
        [this, job](Result<PrivacyTrack, ScanError> track) {
            m_privacyTask.reset();
            setPrivacyScan(std::nullopt);
            const bool stopped = job->stop.stop_requested() || m_closed;
            if (track && !stopped) {
                if (auto saved = PrivacyStore::save(*track, m_recording->moviePath); !saved)
                    qCWarning(logEditor) << "cannot save the privacy scan:" << saved.error().message();
                m_lookBox->setPrivacyValue(std::move(*track));
                redrawFrame();
            } else if (!track && !stopped && track.error().code != ScanError::Code::cancelled) {
                // Reported so the page and the export can say that nothing is hidden.
                qCWarning(logEditor) << "privacy scan failed:" << track.error().message() << track.error().detail();
                setOptional(m_privacyScanError, std::optional<QString>(track.error().message()),
                            &EditorModel::privacyScanErrorChanged);
            }
            endJob(job);
        });
}

// --- The face scan: the speaker's face followed through the camera movie.

void EditorModel::ensureFaceScan() {
    if (m_closed || !isDesktop()) return;
    if (!desktopStyle(m_storedDocument).faceTracking) return;
    if (m_lookBox->faceValue() || m_faceTask) return;
    if (auto stored = FaceTrackStore::load(m_recording->moviePath)) {
        m_lookBox->setFaceValue(std::move(*stored));
        return redrawFrame();
    }
    auto job = startJob();
    m_faceTask = job;
    setOptional(m_faceScanError, std::nullopt, &EditorModel::faceScanErrorChanged);
    setFaceScan(0.0);
    runJob(
        m_jobPool, this,
        [this, job](double fraction) {
            if (m_faceTask == job) setFaceScan(std::min(fraction, 1.0));
        },
        [camera = sidecar::sidecarPath(m_recording->moviePath, ".camera.mov"), stop = job->stop.get_token()](auto post) {
            return FaceScanner::scan(camera, [&](double f) { post(f); }, stop);
        },
        [this, job](Result<FaceTrack, ScanError> track) {
            m_faceTask.reset();
            setFaceScan(std::nullopt);
            const bool stopped = job->stop.stop_requested() || m_closed;
            if (track && !stopped) {
                if (auto saved = FaceTrackStore::save(*track, m_recording->moviePath); !saved)
                    qCWarning(logEditor) << "cannot save the face scan:" << saved.error().message();
                m_lookBox->setFaceValue(std::move(*track));
                redrawFrame();
            } else if (!track && !stopped && track.error().code != ScanError::Code::cancelled) {
                qCWarning(logEditor) << "face scan failed:" << track.error().message() << track.error().detail();
                setOptional(m_faceScanError, std::optional<QString>(track.error().message()),
                            &EditorModel::faceScanErrorChanged);
            }
            endJob(job);
        });
}

// --- Voice isolation: the cleaned-up voice written beside the recording.

void EditorModel::ensureVoiceIsolation() {
    if (!m_storedDocument.voiceIsolation.value_or(false) || m_closed || m_voiceTask || VoiceIsolation::isReady(m_recording->moviePath) ||
        !hasVoice() || !VoiceIsolation::isAvailable())
        return;
    auto job = startJob();
    m_voiceTask = job;
    setVoiceIsolationError(std::nullopt);
    setVoiceIsolationProgress(0.0);
    runJob(
        m_jobPool, this,
        [this](double fraction) {
            // A late report never brings a finished job's progress back.
            if (m_voiceIsolationProgress) setVoiceIsolationProgress(fraction);
        },
        [url = m_recording->moviePath, stop = job->stop.get_token()](auto post) {
            return VoiceIsolation::process(url, std::nullopt, 1.0f, [&](double f) { post(f); }, stop);
        },
        [this, job](Status<VoiceIsolationError> done) {
            m_voiceTask.reset();
            setVoiceIsolationProgress(std::nullopt);
            if (!m_closed) {
                if (done || done.error().code == VoiceIsolationError::Code::cancelled) {
                    // The mix and the waveform now use the isolated voice.
                    if (m_storedDocument.voiceIsolation.value_or(false)) voiceChanged();
                } else {
                    const QString message = done.error().message();
                    setVoiceIsolationError(message);
                    qCCritical(logEditor, "voice isolation failed: %s", qUtf8Printable(message));
                }
            }
            endJob(job);
        });
}

// --- The transcript, committed as captions.

void EditorModel::generateTranscript(const QString& locale) {
    if (m_transcribing || m_closed) return;
    setTranscriptError(std::nullopt);
    setTranscribing(Transcribing{tr("Getting ready…"), std::nullopt});
    // A run whose status a view cleared without cancelling it is stopped: only the newest run
    // may write.
    if (m_transcriptTask) m_transcriptTask->stop.request_stop();
    auto job = startJob();
    m_transcriptTask = job;
    runJob(
        m_jobPool, this,
        [this, job](QString status, std::optional<double> progress) {
            if (m_transcribing && m_transcriptTask == job) setTranscribing(Transcribing{status, progress});
        },
        [url = m_recording->moviePath, language = locale.toStdString(), stop = job->stop.get_token()](auto post) {
            return Transcriber().transcribe(
                url, language, [&](const QString& text, std::optional<double> p) { post(text, p); }, stop);
        },
        [this, job, locale](Result<std::vector<CaptionWord>, TranscriptError> words) {
            // A run that is no longer the current one (cancelled, maybe followed by a newer run)
            // writes nothing: the status, error and captions belong to the newer run.
            if (m_transcriptTask != job) return;
            m_transcriptTask.reset();
            setTranscribing(std::nullopt);
            if (m_closed || job->stop.stop_requested()) return;
            if (!words) {
                if (words.error().code == TranscriptError::Code::cancelled) return;
                const QString message = words.error().message();
                setTranscriptError(message);
                qCCritical(logEditor, "transcript failed: %s", qUtf8Printable(message));
                qCDebug(logEditor) << "transcript failure detail:" << words.error().detail();
                return;
            }
            apply(CaptionEdits::withTranscript(m_storedDocument, std::move(*words), locale.toStdString()),
                  QStringLiteral("Generate Transcript"));
        });
}

void EditorModel::cancelTranscript() {
    if (m_transcriptTask) m_transcriptTask->stop.request_stop();
    m_transcriptTask.reset();
    setTranscribing(std::nullopt);
}

QVariant EditorModel::transcribingValue() const {
    if (!m_transcribing) return {};
    return QVariantMap{{QStringLiteral("status"), m_transcribing->status},
                       {QStringLiteral("progress"),
                        m_transcribing->progress ? QVariant(*m_transcribing->progress) : QVariant()}};
}

} // namespace tessary
