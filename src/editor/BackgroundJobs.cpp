#include "editor/BackgroundJobs.h"

#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "editor/PoolJob.h"
#include "effects/FaceScanner.h"
#include "effects/PrivacyScan.h"
#include "effects/Transcriber.h"
#include "effects/VoiceIsolation.h"
#include "platform/core/ThreadName.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

namespace {

// Runs `work` on the job pool at background priority, handing it a progress sink that posts
// to the GUI thread, then `land` with its result on the GUI thread.
template <class Progress, class Work, class Land>
void runJob(JobPool& pool, QPointer<BackgroundJobs> self, Progress progress, Work work, Land land) {
    auto post = [self, progress = std::move(progress)](auto... value) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, progress, value...] {
                if (self) progress(value...);
            },
            Qt::QueuedConnection);
    };
    runThenLand(
        pool, self.data(), [work = std::move(work), post = std::move(post)]() mutable { return work(post); }, std::move(land));
}

}  // namespace

BackgroundJobs::BackgroundJobs(QString moviePath, QObject* parent) : QObject(parent), m_moviePath(std::move(moviePath)) {
    // A few at once (a scan, the isolation, a transcript, a waveform), at low priority.
    m_pool.threads.setMaxThreadCount(4);
    m_pool.threads.setThreadPriority(QThread::LowPriority);
}

BackgroundJobs::~BackgroundJobs() {
    m_pool.reads.request();
    m_pool.threads.waitForDone();
}

void BackgroundJobs::setPrivacyScan(std::optional<double> p) { setScanProgress(m_privacy, p); }
void BackgroundJobs::setFaceScan(std::optional<double> p) { setScanProgress(m_face, p); }
void BackgroundJobs::setScanProgress(Scan& scan, std::optional<double> progress) {
    if (scan.progress == progress) return;
    scan.progress = progress;
    emit(this->*scan.progressChanged)();
}
void BackgroundJobs::setScanError(Scan& scan, std::optional<QString> error) {
    if (scan.error == error) return;
    scan.error = std::move(error);
    emit(this->*scan.errorChanged)();
}
void BackgroundJobs::setVoiceIsolationProgress(std::optional<double> p) {
    if (m_voiceProgress == p) return;
    m_voiceProgress = p;
    emit voiceIsolationProgressChanged();
}
void BackgroundJobs::setVoiceIsolationError(std::optional<QString> e) {
    if (m_voiceError == e) return;
    m_voiceError = std::move(e);
    emit voiceIsolationErrorChanged();
}
void BackgroundJobs::setTranscribing(std::optional<Transcribing> t) {
    if (m_transcribing == t) return;
    m_transcribing = std::move(t);
    emit transcribingChanged();
}
void BackgroundJobs::setTranscriptError(std::optional<QString> e) {
    if (m_transcriptError == e) return;
    m_transcriptError = std::move(e);
    emit transcriptErrorChanged();
}

void BackgroundJobs::endJob(const std::shared_ptr<Job>& job) {
    // Waiters whose last awaited job this was are called now, in the order they asked.
    std::vector<std::function<void()>> ready;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        std::erase(it->jobs, job);
        if (it->jobs.empty()) {
            ready.push_back(std::move(it->then));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& then : ready) then();
}

void BackgroundJobs::whenJobsEnd(bool includeScans, std::function<void()> then) {
    Waiter waiter;
    if (m_voiceTask) waiter.jobs.push_back(m_voiceTask);
    if (includeScans && m_privacy.task) waiter.jobs.push_back(m_privacy.task);
    if (includeScans && m_face.task) waiter.jobs.push_back(m_face.task);
    if (waiter.jobs.empty()) {
        if (then) then();
        return;
    }
    waiter.then = std::move(then);
    m_waiters.push_back(std::move(waiter));
}

void BackgroundJobs::cancel() {
    m_cancelled = true;
    m_pool.reads.request();  // also the reads for the views: nothing shows their results now
    for (const auto& job : {m_privacy.task, m_face.task, m_voiceTask, m_transcriptTask})
        if (job) job->stop.request_stop();
}

// --- The scans of a desktop recording: a stored result is read instead of scanning again.

template <class Track, class Scanner>
void BackgroundJobs::ensureScan(Scan& scan, const ScanResult<Track>& result, const std::shared_ptr<LookBox>& box,
                                std::optional<double> span, Scanner scanner) {
    if (m_cancelled || ((*box).*result.held)() || scan.task) return;
    // The stored result is read on the pool too: a long recording's is large.
    struct Found {
        Result<Track, ScanError> track;
        bool stored = false;  // read from the file beside the recording, not scanned
    };
    auto job = std::make_shared<Job>();
    scan.task = job;
    setScanError(scan, std::nullopt);
    setScanProgress(scan, 0.0);
    runJob(
        m_pool, this,
        [this, &scan, job](double fraction) {
            if (scan.task == job) setScanProgress(scan, std::min(fraction, 1.0));
        },
        [scanner = std::move(scanner), stop = job->stop.get_token(), load = result.load, path = m_moviePath, span](auto post) {
            if (auto stored = load(path, span)) return Found{std::move(*stored), true};
            return Found{scanner([&](double f) { post(f); }, stop)};
        },
        [this, &scan, result, job, box](Found found) {
            scan.task.reset();
            setScanProgress(scan, std::nullopt);
            const bool stopped = job->stop.stop_requested() || m_cancelled;
            Result<Track, ScanError>& track = found.track;
            if (track && found.stored && !stopped) {
                ((*box).*result.hold)(std::move(*track));
                emit lookChanged();
            } else if (track && !stopped) {
                const auto saved = result.save(*track, m_moviePath);
                if (!saved)
                    qCWarning(logEditor).nospace() << "cannot save the " << scan.name << ": " << saved.error().message();
                ((*box).*result.hold)(std::move(*track));
                emit lookChanged();
                if (saved && scan.stored) emit(this->*scan.stored)();
            } else if (!track && !stopped && track.error().code != ScanError::Code::cancelled) {
                // Reported so the page and the export can say what is not hidden or followed.
                qCWarning(logEditor).nospace()
                    << scan.name << " failed: " << track.error().message() << " " << track.error().detail();
                setScanError(scan, track.error().message());
            }
            endJob(job);
        });
}

// The privacy scan: stills of the screen movie every 0.5 s searched for text and faces.
void BackgroundJobs::ensurePrivacyScan(const std::shared_ptr<LookBox>& box, std::optional<double> span) {
    const ScanResult<PrivacyTrack> result{&PrivacyStore::load, &PrivacyStore::save, &LookBox::privacyValue,
                                          &LookBox::setPrivacyValue};
    ensureScan(m_privacy, result, box, span,
               [screen = sidecar::sidecarPath(m_moviePath, ".screen.mov")](auto progress, auto stop) {
                   PrivacyScan::Options options;
                   options.step = 0.5;
                   options.maximumSide = 2560;
                   return PrivacyScan::run(screen, options, progress, stop);
               });
}

// The face scan: the speaker's face followed through the camera movie.
void BackgroundJobs::ensureFaceScan(const std::shared_ptr<LookBox>& box, std::optional<double> span) {
    const ScanResult<FaceTrack> result{&FaceTrackStore::load, &FaceTrackStore::save, &LookBox::faceValue,
                                       &LookBox::setFaceValue};
    ensureScan(m_face, result, box, span,
               [camera = sidecar::sidecarPath(m_moviePath, ".camera.mov")](auto progress, auto stop) {
                   return FaceScanner::scan(camera, progress, stop);
               });
}

// --- Voice isolation: the cleaned-up voice written beside the recording.

void BackgroundJobs::ensureVoiceIsolation() {
    if (m_cancelled || m_voiceTask || VoiceIsolation::isReady(m_moviePath) || !VoiceIsolation::isAvailable()) return;
    auto job = std::make_shared<Job>();
    m_voiceTask = job;
    setVoiceIsolationError(std::nullopt);
    setVoiceIsolationProgress(0.0);
    runJob(
        m_pool, this,
        [this](double fraction) {
            // A late report never brings a finished job's progress back.
            if (m_voiceProgress) setVoiceIsolationProgress(fraction);
        },
        [url = m_moviePath, stop = job->stop.get_token()](auto post) {
            return VoiceIsolation::process(
                url, std::nullopt, 1.0f, [&](double f) { post(f); }, stop);
        },
        [this, job](Status<VoiceIsolationError> done) {
            m_voiceTask.reset();
            setVoiceIsolationProgress(std::nullopt);
            if (!m_cancelled) {
                if (done || done.error().code == VoiceIsolationError::Code::cancelled) {
                    emit voiceReady();
                } else {
                    const QString message = done.error().message();
                    setVoiceIsolationError(message);
                    qCCritical(logEditor, "voice isolation failed: %s", qUtf8Printable(message));
                }
            }
            endJob(job);
        });
}

// --- The transcript.

void BackgroundJobs::generateTranscript(const QString& locale) {
    if (m_transcribing || m_cancelled) return;
    setTranscriptError(std::nullopt);
    setTranscribing(Transcribing{tr("Getting ready…"), std::nullopt});
    // A run whose status a view cleared without cancelling it is stopped: only the newest run
    // may write.
    if (m_transcriptTask) m_transcriptTask->stop.request_stop();
    auto job = std::make_shared<Job>();
    m_transcriptTask = job;
    runJob(
        m_pool, this,
        [this, job](QString status, std::optional<double> progress) {
            if (m_transcribing && m_transcriptTask == job) setTranscribing(Transcribing{status, progress});
        },
        [url = m_moviePath, language = locale.toStdString(), stop = job->stop.get_token()](auto post) {
            return Transcriber().transcribe(
                url, language, [&](const QString& text, std::optional<double> p) { post(text, p); }, stop);
        },
        [this, job, locale](Result<std::vector<CaptionWord>, TranscriptError> words) {
            // A run that is no longer the current one (cancelled, maybe followed by a newer run)
            // writes nothing: the status, error and captions belong to the newer run.
            if (m_transcriptTask != job) return;
            m_transcriptTask.reset();
            setTranscribing(std::nullopt);
            if (m_cancelled || job->stop.stop_requested()) return;
            if (!words) {
                if (words.error().code == TranscriptError::Code::cancelled) return;
                const QString message = words.error().message();
                setTranscriptError(message);
                qCCritical(logEditor, "transcript failed: %s", qUtf8Printable(message));
                qCDebug(logEditor) << "transcript failure detail:" << words.error().detail();
                return;
            }
            emit transcriptReady(*words, locale);
        });
}

void BackgroundJobs::cancelTranscript() {
    if (m_transcriptTask) m_transcriptTask->stop.request_stop();
    m_transcriptTask.reset();
    setTranscribing(std::nullopt);
}

}  // namespace tessary

#include "moc_BackgroundJobs.cpp"
