#include "editor/EditExport.h"

#include "editor/EditorLog.h"
#include "platform/core/ThreadName.h"
#include "platform/core/Uuid.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryJournal.h"
#include "render/EditRenderer.h"
#include "render/Exporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tessary {

namespace {

constexpr std::string_view exportThreadLabel = "app.tessary.editor.export";

VideoCodec exportVideoCodec(const ExportOptions& o, OutputSettings::Codec codec) {
    if (o.format == ExportOptions::Format::proRes) {
        switch (o.proRes) {
        case ExportOptions::ProRes::lt: return VideoCodec::proRes422LT;
        case ExportOptions::ProRes::standard: return VideoCodec::proRes422;
        case ExportOptions::ProRes::hq: return VideoCodec::proRes422HQ;
        case ExportOptions::ProRes::full: return VideoCodec::proRes4444;
        }
    }
    return codec == OutputSettings::Codec::hevc ? VideoCodec::hevc : VideoCodec::h264;
}

// Runs `work` on a new thread named `label`. The thread is joined on the GUI thread right after
// `work` has ended (or at the application's end, when the event loop stopped before), so no
// thread of ours is left running unseen.
void startNamedThread(std::string_view label, std::function<void()> work) {
    const auto joinOrLeave = [](std::thread* t) {
        // The last owner is the GUI thread's queued call; only without an application to post
        // to does the thread hold the last reference itself, and may not join itself.
        if (t->joinable()) {
            if (t->get_id() == std::this_thread::get_id()) t->detach();
            else t->join();
        }
        delete t;
    };
    std::shared_ptr<std::thread> thread(new std::thread, joinOrLeave);
    *thread = std::thread([thread, label = std::string(label), work = std::move(work)]() mutable {
        setCurrentThreadName(label);
        work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [thread = std::move(thread)] {}, Qt::QueuedConnection);
    });
}

}  // namespace

EditExport::EditExport(QObject* parent) : QObject(parent) {}

void EditExport::setProgress(std::optional<double> progress) {
    if (m_progress == progress) return;
    m_progress = progress;
    emit progressChanged();
}

void EditExport::cancel() {
    if (m_cancel) m_cancel->store(true);
}

void EditExport::stopSample() {
    ++m_rateRun;  // a stopped sample's answer is dropped, even when it ends anyway
    if (m_rateCancel) m_rateCancel->store(true);
    m_rateCancel.reset();
}

void EditExport::begin() {
    setProgress(0.0);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
}

void EditExport::start(Job job, const QString& path, std::function<void(Status<ExportError>)> done) {
    if (!m_cancel) begin();
    auto cancel = m_cancel;
    QPointer<EditExport> self(this);
    auto finish = [self, cancel, done = std::move(done)](Status<ExportError> result) {
        // After every progress update that was posted before it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, cancel, done, result] {
                if (self) {
                    self->setProgress(std::nullopt);
                    if (self->m_cancel == cancel) self->m_cancel.reset();
                }
                if (!result) qCWarning(logEditor) << "export failed:" << result.error().message() << result.error().detail();
                if (done) done(result);
            },
            Qt::QueuedConnection);
    };
    auto progress = [self](double value) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, value] {
                if (self && self->progress()) self->setProgress(value);
            },
            Qt::QueuedConnection);
    };
    qCInfo(logEditor) << "export of" << job.recording->moviePath << "to" << path << "as"
                      << ExportOptions::extension(job.options.format) << (job.box ? "with frame processing" : "as recorded");
    run(std::move(job), path, std::move(cancel), std::move(progress), std::move(finish));
}

void EditExport::measureRate(Job sample, double seconds, std::function<void(std::optional<double>)> done) {
    stopSample();
    const int runId = ++m_rateRun;
    const auto folder = files::privateTempFolder();
    if (!folder) return done(std::nullopt);
    const QString path = files::appendingPathComponent(*folder,
                                                       QStringLiteral("size-sample-%1.%2")
                                                           .arg(QString::fromStdString(Uuid::create().toString()).left(8),
                                                                ExportOptions::extension(sample.options.format)));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_rateCancel = cancel;
    QPointer<EditExport> self(this);
    auto finish = [self, runId, path, seconds, done = std::move(done)](Status<ExportError> result) {
        const qint64 bytes = result ? QFileInfo(path).size() : -1;
        QFile::remove(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, runId, bytes, seconds, done] {
                if (!self || self->m_rateRun != runId) return;  // superseded
                self->m_rateCancel.reset();
                done(bytes > 0 ? std::optional<double>(double(bytes) / seconds) : std::nullopt);
            },
            Qt::QueuedConnection);
    };
    run(std::move(sample), path, std::move(cancel), {}, std::move(finish));
}

void EditExport::run(Job job, QString path, std::shared_ptr<std::atomic<bool>> cancel, std::function<void(double)> progress,
                     Finish finish) {
    startNamedThread(exportThreadLabel, [job = std::move(job), path = std::move(path), cancel = std::move(cancel),
                                         progress = std::move(progress), finish = std::move(finish)] {
        const ExportProgress report = [&progress](double value) {
            if (progress) progress(value);
        };
        // The movie is written under a hidden name of the application's own beside the target,
        // claimed while the export runs and noted in the exports' journal, so that what a killed
        // export left is removed at the next start, wherever the target is. It keeps the
        // target's extension. Whatever ends the export short removes it.
        struct Temporary {
            QString path;
            int claim = -1;
            std::optional<files::OwnTemporary> note;
            bool placed = false;
            // Before the export reports its end: the caller finds the folder as it will stay.
            void end() {
                if (claim < 0) return;
                if (!placed) ::unlink(QFile::encodeName(path).constData());
                files::TemporaryJournal::forget(note);
                ::close(std::exchange(claim, -1));
            }
            ~Temporary() { end(); }
        } owned;
        const Status<ExportError> result = [&]() -> Status<ExportError> {
            if (job.scanMissing) return ExportError{ExportError::Code::sensitiveTextNotFound, {}, {}};
            const OpenedRecording& recording = *job.recording;
            auto rendered = render(job.document, recording, job.gain, job.musicGain, job.clicks);
            if (!rendered) return ExportError{ExportError::Code::render, rendered.error(), {}};
            const ExportOptions& o = job.options;
            const bool gif = o.format == ExportOptions::Format::gif;
            const Size exportSize = o.size(rendered->renderSize, recording.isDesktop());
            const Size renderSize = exportSize.width > rendered->renderSize.width ? exportSize : rendered->renderSize;
            const float rate = float(gif ? o.gifFPS : o.fps);
            auto own = files::createOwnTemporary(path, files::pathExtension(path));
            if (!own)
                return ExportError{ExportError::Code::engine,
                                   {},
                                   RecorderError::fromWriter(
                                       MediaError{MediaError::Code::cannotCreateFile, path, own.error().detail})};
            owned.path = own->path;
            owned.claim = own->claim;
            owned.note = files::TemporaryJournal::exports().note(owned.path);
            const QString& temporary = owned.path;

            std::optional<ExportLook> look;
            if (job.box) {
                VideoComposition video = lookComposition(job.document, *rendered->composition, job.box,
                                                         recording.cameraTrack, recording.cursorTimeline, recording.sources,
                                                         renderSize, rate, std::make_shared<Relayout>(),
                                                         std::make_shared<DesktopEditCompositor>());
                look = ExportLook{video.renderer,
                                  video.usesSourceFrames ? video.instruction.requiredSourceTrackIds()
                                                         : std::vector<int>{EditTrack::recorded},
                                  renderSize};
            }
            Status<RecorderError> written = [&]() -> Status<RecorderError> {
                if (gif) {
                    // The GIF writer opens the file itself; the name is ours, created exclusively.
                    return Exporter::exportGIF(*rendered, look, temporary, exportSize, o.gifFPS, o.gifHighQuality,
                                               o.gifLoops, report, cancel.get());
                }
                MovieExportSettings s;
                s.path = temporary;
                s.pathReserved = true;
                s.codec = exportVideoCodec(o, job.codec);
                s.bitrate = o.bitrate(exportSize);
                s.size = exportSize;
                s.frameRate = rate;
                return Exporter::exportMovie(*rendered, look, s, report, cancel.get());
            }();
            if (!written) return ExportError{ExportError::Code::engine, {}, written.error()};
            // Written private, the movie is the user's once renamed: it gets the mode any file
            // the user makes gets.
            if (auto moded = files::setNewFileMode(temporary); !moded) {
                return ExportError{ExportError::Code::engine,
                                   {},
                                   RecorderError::fromWriter(
                                       MediaError{MediaError::Code::writingFailed, temporary, moded.error().detail})};
            }
            // rename(2) replaces the target in one step: readers see the old file or the new one.
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
                const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                return ExportError{ExportError::Code::engine,
                                   {},
                                   RecorderError::fromWriter(MediaError{MediaError::Code::writingFailed, path, reason})};
            }
            owned.placed = true;
            return {};
        }();
        owned.end();
        finish(result);
    });
}

}  // namespace tessary

#include "moc_EditExport.cpp"
