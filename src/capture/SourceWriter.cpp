#include "capture/SourceWriter.h"

#include "capture/CaptureLog.h"
#include "platform/files/Files.h"
#include "platform/media/MovieWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessary {

SourceWriter::SourceWriter(QString url, int bitrate, int fps, int encoderThreads, int quantizer)
    : m_url(std::move(url)), m_bitrate(bitrate), m_fps(fps), m_encoderThreads(encoderThreads), m_quantizer(quantizer) {}

SourceWriter::~SourceWriter() {
    if (m_writer && m_writer->status() == WriterStatus::writing) m_writer->cancel();
}

bool SourceWriter::writing() const { return m_writer && m_writer->status() == WriterStatus::writing; }

namespace {

// Frames a source movie may have waiting for its encoder: a sixth of a second at 30 frames a
// second, which its encoder, running at a lower priority, makes up once the cores are free
// again; no more (each waiting frame is a whole raw picture in memory).
constexpr int kQueuedFrames = 5;

}  // namespace

bool SourceWriter::append(const Frame& frame, MediaTime time, MediaTime sessionStart) {
    if (m_failed || frame.isNull()) return false;
    if (!m_writer) start(frame, sessionStart);
    if (!m_writer) return false;
    if (!writing()) {
        // The movie broke while the recording goes on (disk full, encoder error): say so once.
        if (!m_failureLogged) {
            m_failureLogged = true;
            const auto error = m_writer->error();
            qCCritical(logCapture) << "source movie stopped writing:" << m_url << (error ? error->detail : QString());
        }
        return false;
    }
    if (frame.width() != m_width || frame.height() != m_height) return false;
    if (m_last.isValid() && time <= m_last) return false;
    if (!m_writer->isReadyForMoreMediaData()) return false;
    if (!m_writer->appendVideo(frame, time)) return false;
    m_last = time;
    return true;
}

void SourceWriter::start(const Frame& first, MediaTime sessionStart) {
    m_width = first.width();
    m_height = first.height();
    if (auto folder = files::ensureFolder(files::parentFolder(m_url)); !folder) {
        qCWarning(logCapture) << "source movie could not be opened:" << m_url << folder.error().detail;
        m_failed = true;
        return;
    }
    // The recording movie beside this folder was just created exclusively, so a file of this
    // name can only be left over from an earlier recording of the same name that is gone.
    if (QFileInfo(m_url).isFile()) {
        qCInfo(logCapture) << "replacing a leftover source movie" << m_url;
        QFile::remove(m_url);
    }

    MovieWriterSettings settings;
    settings.path = m_url;
    settings.fileType = MovieFileType::quickTime;
    VideoSettings video;
    video.codec = VideoCodec::h264;
    // H.264 in 4:2:0 needs even sides; a window or area of odd size loses its last column or row.
    video.width = std::max(2, m_width & ~1);
    video.height = std::max(2, m_height & ~1);
    video.fps = m_fps;
    video.bitrate = m_bitrate;
    video.quantizer = m_quantizer;
    video.maxKeyFrameInterval = m_fps;  // one second
    video.colorTags = true;             // say how the encoder converted the picture
    video.preferHardware = true;
    video.intermediate = true;
    video.encoderThreads = m_encoderThreads;
    settings.video = video;
    settings.realTime = true;
    settings.background = true;
    settings.videoQueueCapacity = kQueuedFrames;
    settings.crashSafe = true;
    settings.optimizeForNetworkUse = false;

    auto writer = std::make_unique<MovieWriter>(std::move(settings));
    if (auto started = writer->start(); !started) {
        qCWarning(logCapture) << "source movie could not be opened:" << m_url << started.error().message()
                              << started.error().detail;
        m_failed = true;
        return;
    }
    writer->startSession(sessionStart);
    m_writer = std::move(writer);
    qCDebug(logCapture) << "source movie opened" << m_url << m_width << "x" << m_height;
}

void SourceWriter::finish(MediaTime end, std::function<void(bool completed)> completion) {
    if (!writing() || !m_last.isValid()) {
        cancel();
        completion(false);
        return;
    }
    if (end.isValid()) m_writer->endSession(end > m_last ? end : m_last);
    MovieWriter* writer = m_writer.get();
    writer->finish([writer, url = m_url, completion = std::move(completion)](Status<MediaError> result) {
        if (!result) qCWarning(logCapture) << "source movie could not be finished:" << url << result.error().detail;
        completion(result && writer->status() == WriterStatus::completed);
    });
}

void SourceWriter::cancel() {
    // The movie writer deletes the file it made; nothing else at this path is ours to delete.
    if (m_writer) m_writer->cancel();
    m_writer.reset();
}

}  // namespace tessary
