#include "editor/EditSaver.h"

#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "platform/files/Files.h"

#include <QMetaObject>
#include <QPointer>

#include <mutex>
#include <utility>
#include <vector>

namespace tessary {

struct EditSaver::Writer {
    std::mutex lock;
    std::optional<EditDocument> waiting;  // guarded by `lock`
    std::vector<Outcome> outcomes;        // guarded by `lock`
    // The queue's own: what this editor last read or wrote, and whether a stored edit that did
    // not fit must be kept aside before the first write.
    EditStore::StoredVersion seen;
    bool keepAsideFirst = false;
};

EditSaver::EditSaver(QString moviePath, QObject* parent)
    : QObject(parent), m_moviePath(std::move(moviePath)), m_writer(std::make_shared<Writer>()) {}

EditSaver::~EditSaver() = default;

void EditSaver::start(EditStore::StoredVersion seen, bool keepAsideFirst) {
    m_queue.async([writer = m_writer, seen = std::move(seen), keepAsideFirst]() mutable {
        writer->seen = std::move(seen);
        writer->keepAsideFirst = keepAsideFirst;
    });
}

void EditSaver::save(const EditDocument& document) {
    {
        std::lock_guard lock(m_writer->lock);
        const bool queued = m_writer->waiting.has_value();
        m_writer->waiting = document;
        if (queued) return;  // the write already queued takes this newer edit
    }
    ++m_unreported;
    QPointer<EditSaver> self(this);
    m_queue.async([writer = m_writer, path = m_moviePath, self] {
        std::optional<EditDocument> document;
        {
            std::lock_guard lock(writer->lock);
            document = std::exchange(writer->waiting, std::nullopt);
        }
        Outcome outcome;
        if (std::exchange(writer->keepAsideFirst, false)) {
            if (auto kept = EditStore::keepAside(path, QStringLiteral("earlier edit")); !kept) {
                writer->keepAsideFirst = true;
                outcome.error = sidecar::noticeText(kept.error());
            }
        }
        if (!outcome.error) {
            if (auto saved = EditStore::save(*document, path, writer->seen); !saved) {
                qCWarning(logEditor) << "cannot save the edit:" << saved.error().message() << saved.error().detail;
                outcome.error = sidecar::noticeText(saved.error());
            } else if (saved->keptAside) {
                outcome.keptAside = files::fileName(*saved->keptAside);
            }
        }
        {
            std::lock_guard lock(writer->lock);
            writer->outcomes.push_back(std::move(outcome));
        }
        // A saver that is gone (the editor closed at quit) has no one to tell; the failure is
        // in the log.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) self->report();
            },
            Qt::QueuedConnection);
    });
}

void EditSaver::flush() {
    m_queue.sync([] {});
    report();
}

void EditSaver::report() {
    std::vector<Outcome> outcomes;
    {
        std::lock_guard lock(m_writer->lock);
        outcomes.swap(m_writer->outcomes);
    }
    for (const Outcome& outcome : outcomes) {
        --m_unreported;
        land(outcome);
    }
}

void EditSaver::land(const Outcome& outcome) {
    if (outcome.error) return fail(*outcome.error);
    clearError();
    if (outcome.keptAside)
        emit notice(tr("The edit of “%1” was also changed in another window. That version was kept as “%2”.")
                        .arg(files::fileName(m_moviePath), *outcome.keptAside));
}

void EditSaver::refuse(const QString& message) { fail(message); }

void EditSaver::fail(const QString& message) {
    // The same failure again is not told twice.
    if (m_error == message) return;
    m_error = message;
    emit errorChanged();
    emit notice(message);
}

void EditSaver::clearError() {
    if (!m_error) return;
    m_error.reset();
    emit errorChanged();
}

}  // namespace tessary
