#pragma once

#include "document/Captions.h"
#include "document/DocumentError.h"
#include "editor/PoolJob.h"
#include "layout/DesktopStyle.h"
#include "platform/core/Result.h"
#include "render/LookBox.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tessary {

// The editor's background jobs on one recording: the privacy scan and the face scan of desktop
// recordings, voice isolation and the transcript. Each runs once at a time, reports progress
// through its observed field and is stopped by cancel(); a job stopped mid-way saves nothing.
// Results are saved beside the recording, so a later opening reads them instead of working again.
//
// Threads: every job is started and ended on the GUI thread; its work runs on the job pool
// ("app.tessary.editor.jobs", background priority), which reports progress by queued calls in
// the order made, the ending last. A job's handle is set exactly while it runs and holds its stop
// source. The pool is shared with the editor's other reading for the views (stills, waveforms);
// cancel() and the destructor stop the movie reads of all its work, so neither waits on a read.
class BackgroundJobs : public QObject {
    Q_OBJECT

public:
    struct Transcribing {
        QString status;
        std::optional<double> progress;
        friend bool operator==(const Transcribing&, const Transcribing&) = default;
    };

    explicit BackgroundJobs(QString moviePath, QObject* parent = nullptr);
    // Waits for the pool's threads, which report to this object.
    ~BackgroundJobs() override;

    JobPool& pool() { return m_pool; }

    // Scans the screen movie for sensitive text and faces, or the camera movie for the speaker's
    // face, into `box` (a result stored beside the recording is read instead), unless `box` has
    // one or the scan runs. `lookChanged` follows a new result.
    // The stored result is read on the pool, bounded by the recording's `span` (seconds).
    void ensurePrivacyScan(const std::shared_ptr<LookBox>& box, std::optional<double> span);
    void ensureFaceScan(const std::shared_ptr<LookBox>& box, std::optional<double> span);
    // Writes the cleaned-up voice beside the recording; `voiceReady` follows, also when stopped.
    void ensureVoiceIsolation();
    // Transcribes the recording (`locale` like "en-US"); `transcriptReady` follows with the words.
    // Stops an earlier run whose status was cleared without cancelling it.
    void generateTranscript(const QString& locale);
    // Stops the transcript being made and clears `transcribing` at once; the stopped run then
    // writes nothing, also not over a run started after it.
    void cancelTranscript();
    // Stops every job, and the movie reads of every job on the pool where they stand; their
    // endings then save and show nothing.
    void cancel();

    // Calls `then` on the GUI thread once the privacy and face scans (only when `includeScans`)
    // and the voice isolation running now have ended; at once when none runs. Jobs started later
    // are not waited for. Dropped without a call when this object is destroyed first.
    void whenJobsEnd(bool includeScans, std::function<void()> then);

    bool isPrivacyScanning() const { return m_privacy.task != nullptr; }
    bool isFaceScanning() const { return m_face.task != nullptr; }
    bool isIsolatingVoice() const { return m_voiceTask != nullptr; }
    std::optional<double> privacyScan() const { return m_privacy.progress; }
    std::optional<double> faceScan() const { return m_face.progress; }
    std::optional<QString> privacyScanError() const { return m_privacy.error; }
    std::optional<QString> faceScanError() const { return m_face.error; }
    std::optional<double> voiceIsolationProgress() const { return m_voiceProgress; }
    std::optional<QString> voiceIsolationError() const { return m_voiceError; }
    std::optional<Transcribing> transcribing() const { return m_transcribing; }
    std::optional<QString> transcriptError() const { return m_transcriptError; }
    void setPrivacyScan(std::optional<double> progress);
    void setFaceScan(std::optional<double> progress);
    void setVoiceIsolationProgress(std::optional<double> progress);
    void setVoiceIsolationError(std::optional<QString> error);
    void setTranscribing(std::optional<Transcribing> transcribing);
    void setTranscriptError(std::optional<QString> error);

signals:
    void privacyScanChanged();
    void faceScanChanged();
    void privacyScanErrorChanged();
    void faceScanErrorChanged();
    void voiceIsolationProgressChanged();
    void voiceIsolationErrorChanged();
    void transcribingChanged();
    void transcriptErrorChanged();
    // A scan result reached the render state: the frame shown needs drawing again.
    void lookChanged();
    // A finished privacy scan's track was saved beside the recording: pictures drawn from the
    // recording's files (the library's) now blur only what it found.
    void privacyStored();
    // Voice isolation ended (done or stopped by itself) while the jobs were not cancelled.
    void voiceReady();
    // A transcript that was neither cancelled nor superseded.
    void transcriptReady(const std::vector<tessary::CaptionWord>& words, const QString& locale);

private:
    struct Job {
        std::stop_source stop;
    };
    // A scan's name (for the log), the signals that report it (`stored` may be null), and its
    // handle (set exactly while it runs), progress and last failure.
    struct Scan {
        const char* name;
        void (BackgroundJobs::*progressChanged)();
        void (BackgroundJobs::*errorChanged)();
        void (BackgroundJobs::*stored)();
        std::shared_ptr<Job> task;
        std::optional<double> progress;
        std::optional<QString> error;
    };
    // Where a scan's result is kept: its file beside the recording, its value in the render state.
    template <class Track>
    struct ScanResult {
        Result<Track, DocumentError> (*load)(const QString& moviePath, std::optional<double> span);
        Status<DocumentError> (*save)(const Track& track, const QString& moviePath);
        LookBox::Snapshot<Track> (LookBox::*held)() const;
        void (LookBox::*hold)(std::optional<Track>);
    };
    struct Waiter {
        std::vector<std::shared_ptr<Job>> jobs;
        std::function<void()> then;
    };
    void endJob(const std::shared_ptr<Job>& job);
    void setScanProgress(Scan& scan, std::optional<double> progress);
    void setScanError(Scan& scan, std::optional<QString> error);
    // On the pool, reads the stored result (bounded by the recording's `span`, see
    // OpenedRecording::sidecarSpan) or, when there is none it takes, runs `scanner(progress, stop)`
    // and stores what it finds; then shows the result. Nothing when `box` has one or the job runs.
    template <class Track, class Scanner>
    void ensureScan(Scan& scan, const ScanResult<Track>& result, const std::shared_ptr<LookBox>& box,
                    std::optional<double> span, Scanner scanner);

    const QString m_moviePath;
    bool m_cancelled = false;
    Scan m_privacy{"privacy scan",
                   &BackgroundJobs::privacyScanChanged,
                   &BackgroundJobs::privacyScanErrorChanged,
                   &BackgroundJobs::privacyStored,
                   {},
                   {},
                   {}};
    Scan m_face{"face scan", &BackgroundJobs::faceScanChanged, &BackgroundJobs::faceScanErrorChanged, nullptr, {}, {}, {}};
    std::shared_ptr<Job> m_voiceTask;
    std::shared_ptr<Job> m_transcriptTask;
    std::optional<double> m_voiceProgress;
    std::optional<QString> m_voiceError;
    std::optional<Transcribing> m_transcribing;
    std::optional<QString> m_transcriptError;
    std::vector<Waiter> m_waiters;
    // Last: destroyed first, so its threads end while the members they report to still exist.
    JobPool m_pool;
};

}  // namespace tessary
