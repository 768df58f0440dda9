#include "capture/RecordingSidecars.h"

#include "capture/CaptureLog.h"
#include "document/CameraTrackStore.h"
#include "platform/files/Files.h"

#include <QFile>

#include <utility>

namespace tessary {

RecordingSidecars::RecordingSidecars(QString url) : m_url(std::move(url)) {}

RecordingSidecars::~RecordingSidecars() { wait(); }

void RecordingSidecars::checkpoint(Values values) {
    {
        std::lock_guard guard(m_lock);
        m_pending = std::move(values);
        if (m_scheduled) return;  // the save already queued takes the newest values
        m_scheduled = true;
    }
    if (!m_queue) m_queue = std::make_unique<SerialQueue>("app.tessary.sidecars");
    m_queue->async([this] { saveNext(); });
}

void RecordingSidecars::saveNext() {
    std::optional<Values> values;
    {
        std::lock_guard guard(m_lock);
        values = std::exchange(m_pending, std::nullopt);
        m_scheduled = false;
    }
    if (!values) return;
    const auto note = [this](const char* suffix, const Status<DocumentError>& saved, bool& wrote) {
        if (saved) {
            wrote = true;
        } else if (!m_failureLogged) {
            m_failureLogged = true;
            qCWarning(logCapture) << "cannot save the" << suffix << "sidecar while recording:"
                                  << saved.error().path << saved.error().detail;
        }
    };
    if (!values->cameraRegions.empty())
        note(CameraTrackStore::suffix.data(), CameraTrackStore::save(values->cameraRegions, m_url), m_wroteCamera);
    if (values->cursorTrack)
        note(CursorTrackStore::suffix, CursorTrackStore::save(*values->cursorTrack, m_url), m_wroteCursor);
    if (values->sourceInfo && (values->sourceInfo->hasScreen || values->sourceInfo->hasCamera))
        note(SourceStore::suffix, SourceStore::save(*values->sourceInfo, m_url), m_wroteSources);
}

void RecordingSidecars::wait() {
    if (m_queue) m_queue->sync([] {});
}

void RecordingSidecars::removeWritten() {
    if (!m_queue) return;  // nothing was ever saved
    m_queue->sync([this] {
        {
            std::lock_guard guard(m_lock);
            m_pending.reset();
        }
        if (m_wroteCamera) QFile::remove(files::sidecarPath(m_url, CameraTrackStore::suffix));
        if (m_wroteCursor) QFile::remove(files::sidecarPath(m_url, CursorTrackStore::suffix));
        if (m_wroteSources) QFile::remove(files::sidecarPath(m_url, SourceStore::suffix));
        m_wroteCamera = m_wroteCursor = m_wroteSources = false;
    });
}

void RecordingSidecars::removeSources() {
    if (!m_queue) return;
    m_queue->sync([this] {
        if (m_wroteSources) QFile::remove(files::sidecarPath(m_url, SourceStore::suffix));
        m_wroteSources = false;
    });
}

} // namespace tessary
