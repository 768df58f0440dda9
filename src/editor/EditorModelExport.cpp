// The editor's export: waits for the jobs whose results go into the picture and the sound,
// snapshots the committed edit once, and hands a composition and render state of its own (never
// the player's) to the export engine on a worker thread. The file is written beside the target
// under a hidden temporary name and renamed over the target only once it is complete, so a
// failed or cancelled export never costs the user the file that was there.
#include "editor/EditorModel.h"

#include "editor/EditorLog.h"
#include "platform/core/Uuid.h"
#include "platform/files/Files.h"
#include "render/EditRenderer.h"
#include "render/Exporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessary {

namespace {

VideoCodec videoCodec(const ExportOptions& o, OutputSettings::Codec codec) {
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

// A fresh hidden name beside the target that keeps its extension: ".Clip Edited.3f2a9c1e.mp4".
QString temporaryPath(const QString& target) {
    const QString ext = files::pathExtension(target);
    const QString stem = files::fileName(files::deletingPathExtension(target));
    const QString tag = QString::fromStdString(Uuid::create().toString()).left(8).toLower();
    return files::appendingPathComponent(files::parentFolder(target),
                                         QStringLiteral(".%1.%2%3").arg(stem, tag, ext.isEmpty() ? QString() : "." + ext));
}

// Everything the worker needs, taken on the GUI thread after the waits.
struct ExportJob {
    EditDocument document;
    QString moviePath;
    QString target;
    QString temporary;
    ExportOptions options;
    VideoCodec codec = VideoCodec::h264;
    std::shared_ptr<GainBox> gain;
    std::shared_ptr<GainBox> musicGain;
    std::vector<double> clicks;
    bool desktop = false;
    bool processing = false;
    std::shared_ptr<LookBox> box;  // the export's own render state; null without processing
    std::optional<std::vector<CameraRegion>> cameraTrack;
    std::shared_ptr<const CursorTimeline> cursorTimeline;
    std::optional<SourceInfo> sources;
    std::shared_ptr<std::atomic<bool>> cancel;
};

Status<ExportError> runExport(const ExportJob& job, const ExportProgress& progress) {
    auto rendered = render(job.document, job.moviePath, job.gain, job.musicGain, job.clicks);
    if (!rendered) return ExportError{ExportError::Code::render, rendered.error(), {}};
    const ExportOptions& o = job.options;
    const bool gif = o.format == ExportOptions::Format::gif;
    const Size exportSize = o.size(rendered->renderSize, job.desktop);
    const Size renderSize = exportSize.width > rendered->renderSize.width ? exportSize : rendered->renderSize;
    const float rate = float(gif ? o.gifFPS : o.fps);

    std::optional<ExportLook> look;
    if (job.processing) {
        VideoComposition video = lookComposition(job.document, *rendered->composition, job.box, job.cameraTrack,
                                                 job.cursorTimeline, job.sources, renderSize, rate,
                                                 std::make_shared<Relayout>(), std::make_shared<DesktopEditCompositor>());
        look = ExportLook{video.renderer,
                          video.usesSourceFrames ? video.instruction.requiredSourceTrackIds() : std::vector<int>{EditTrack::recorded},
                          renderSize};
    }
    Status<RecorderError> written = [&]() -> Status<RecorderError> {
        if (gif) {
            // The GIF writer opens the file itself; the name is ours once created exclusively.
            if (auto created = files::createExclusively(job.temporary); !created)
                return RecorderError::fromWriter(
                    MediaError{MediaError::Code::cannotCreateFile, job.temporary, created.error().message()});
            return Exporter::exportGIF(*rendered, look, job.temporary, exportSize, o.gifFPS, o.gifHighQuality, o.gifLoops,
                                       progress, job.cancel.get());
        }
        MovieExportSettings s;
        s.path = job.temporary;
        s.codec = job.codec;
        s.bitrate = o.bitrate(exportSize);
        s.size = exportSize;
        s.frameRate = rate;
        return Exporter::exportMovie(*rendered, look, s, progress, job.cancel.get());
    }();
    if (!written) {
        QFile::remove(job.temporary);
        return ExportError{ExportError::Code::engine, {}, written.error()};
    }
    // rename(2) replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(job.temporary).constData(), QFile::encodeName(job.target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(job.temporary);
        return ExportError{ExportError::Code::engine, {},
                           RecorderError::fromWriter(MediaError{MediaError::Code::writingFailed, job.target, reason})};
    }
    return {};
}

} // namespace

void EditorModel::cancelExport() {
    if (m_exportCancel) m_exportCancel->store(true);
}

void EditorModel::exportEdit(const ExportOptions& options, OutputSettings::Codec codec, const QString& path,
                             std::function<void(Status<ExportError>)> done) {
    m_player.pause();
    setExportProgress(0.0);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_exportCancel = cancel;
    // The gains are new boxes: the export hears the committed volumes, not later changes.
    auto gain = std::make_shared<GainBox>(float(m_storedDocument.volume));
    auto musicGain = std::make_shared<GainBox>(m_storedDocument.music ? float(m_storedDocument.music->volume) : 0.0f);

    QPointer<EditorModel> self(this);
    auto finish = [self, cancel, done](Status<ExportError> result) {
        // After every progress update that was posted before it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, cancel, done, result] {
                if (self) {
                    self->setExportProgress(std::nullopt);
                    if (self->m_exportCancel == cancel) self->m_exportCancel.reset();
                }
                if (!result) qCWarning(logEditor) << "export failed:" << result.error().message() << result.error().detail();
                if (done) done(result);
            },
            Qt::QueuedConnection);
    };

    const bool desktop = isDesktop();
    whenJobsEnd(desktop, [this, self, options, codec, path, gain, musicGain, cancel, finish] {
        if (!self) return finish(ExportError{ExportError::Code::engine, {}, RecorderError{RecorderError::Code::noFrames}});
        // The one snapshot this export reads.
        startExportJob(m_storedDocument, options, codec, path, gain, musicGain, cancel, true, finish);
    });
}

void EditorModel::startExportJob(const EditDocument& document, const ExportOptions& options, OutputSettings::Codec codec,
                                 const QString& path, std::shared_ptr<GainBox> gain, std::shared_ptr<GainBox> musicGain,
                                 std::shared_ptr<std::atomic<bool>> cancel, bool reportsProgress,
                                 std::function<void(Status<ExportError>)> finish) {
    QPointer<EditorModel> self(this);
    const bool desktop = isDesktop();
    ExportJob job;
    job.document = document;
    job.moviePath = m_url;
    job.target = path;
    job.temporary = temporaryPath(path);
    job.options = options;
    job.codec = videoCodec(options, codec);
    job.gain = gain;
    job.musicGain = musicGain;
    job.clicks = clickTimes(job.document);
    job.desktop = desktop;
    job.processing = needsFrameProcessing(job.document, ExportFacts{hasSplit(), m_cursorTimeline != nullptr, desktop});
    job.cameraTrack = m_cameraTrack;
    job.cursorTimeline = m_cursorTimeline;
    job.sources = m_sources;
    job.cancel = cancel;
    const EditDocument& d = job.document;
    if (desktop) {
        const DesktopStyle style = desktopStyle(d);
        // Hiding what the scan should have found, without its result, would publish it.
        if ((style.hideSensitive || style.hideFaces) && !m_lookBox->privacyValue())
            return finish(ExportError{ExportError::Code::sensitiveTextNotFound, {}, {}});
    }
    if (job.processing) job.box = exportLookBox(d);
    if (reportsProgress)
        qCInfo(logEditor) << "export of" << m_url << "to" << path << "as" << ExportOptions::extension(options.format)
                          << (job.processing ? "with frame processing" : "as recorded");
    QThreadPool::globalInstance()->start([job = std::move(job), self, finish, reportsProgress] {
        auto progress = [self, reportsProgress](double value) {
            if (!reportsProgress) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, value] {
                    if (self && self->exportProgress()) self->setExportProgress(value);
                },
                Qt::QueuedConnection);
        };
        finish(runExport(job, progress));
    });
}

std::shared_ptr<LookBox> EditorModel::exportLookBox(const EditDocument& document) const {
    auto box = std::make_shared<LookBox>();
    box->store(LookState::of(document, m_sources));
    if (isDesktop()) {
        if (auto privacy = m_lookBox->privacyValue()) box->setPrivacyValue(*privacy);
        if (auto face = m_lookBox->faceValue()) box->setFaceValue(*face);
        if (auto voice = m_lookBox->voiceValue()) box->setVoiceValue(*voice);
    }
    return box;
}

void EditorModel::measureExportRate(const ExportOptions& options, OutputSettings::Codec codec,
                                    std::function<void(std::optional<double>)> done) {
    if (m_rateCancel) m_rateCancel->store(true);
    m_rateCancel.reset();
    const int run = ++m_rateRun;
    if (options.format == ExportOptions::Format::gif) return done(std::nullopt);

    // Up to two seconds from the middle of the edit, the rest left out: the same picture, sound
    // and effects the export writes there, encoded the same way.
    EditDocument sample = m_storedDocument;
    const double total = sample.outputDuration();
    if (!(total > 0)) return done(std::nullopt);
    const double length = std::min(total, kRateSampleSeconds);
    const double from = (total - length) / 2;
    const double start = from > 0 ? sample.sourceTime(from) : -1;
    const double end = from + length < total ? sample.sourceTime(from + length) : -1;
    if (start >= 0) (void)sample.split(start);
    if (end >= 0) (void)sample.split(end);
    for (Segment& segment : sample.segments)
        if ((start >= 0 && segment.end <= start + 1e-6) || (end >= 0 && segment.start >= end - 1e-6)) segment.removed = true;
    const double sampled = sample.outputDuration();
    if (!(sampled > 0)) return done(std::nullopt);

    const auto folder = files::privateTempFolder();
    if (!folder) return done(std::nullopt);
    const QString path = files::appendingPathComponent(
        *folder, QStringLiteral("size-sample-%1.%2")
                     .arg(QString::fromStdString(Uuid::create().toString()).left(8), ExportOptions::extension(options.format)));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_rateCancel = cancel;
    QPointer<EditorModel> self(this);
    auto finish = [self, run, path, sampled, done](Status<ExportError> result) {
        const qint64 bytes = result ? QFileInfo(path).size() : -1;
        QFile::remove(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, bytes, sampled, done] {
                if (!self || self->m_rateRun != run) return;  // superseded
                self->m_rateCancel.reset();
                done(bytes > 0 ? std::optional<double>(double(bytes) / sampled) : std::nullopt);
            },
            Qt::QueuedConnection);
    };
    startExportJob(sample, options, codec, path, std::make_shared<GainBox>(float(sample.volume)),
                   std::make_shared<GainBox>(sample.music ? float(sample.music->volume) : 0.0f), cancel, false, finish);
}

} // namespace tessary
