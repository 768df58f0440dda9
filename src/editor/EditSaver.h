#pragma once

#include "document/EditDocument.h"
#include "document/EditStore.h"
#include "platform/core/SerialQueue.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

// Writes the edit of one recording beside it, off the GUI thread and in order: a save never
// overtakes an earlier one, and a save handed over while another still waits replaces it (only
// the newest edit is worth writing). What went wrong comes back as `error` and, once for each
// new failure, as a `notice` naming the file; so does the news that another editor's version of
// the file was kept aside.
//
// Threads: every call and signal on the GUI thread; the writing on the "editor.save" queue,
// which owns the stored version and the keep-aside flag. `Writer::lock` guards the waiting edit
// and the outcomes not yet reported. The destructor writes what is still waiting before it
// returns, so an edit committed just before the editor goes away is on disk.
class EditSaver : public QObject {
    Q_OBJECT

public:
    explicit EditSaver(QString moviePath, QObject* parent = nullptr);
    ~EditSaver() override;

    // What the load saw of the stored file, before the first save. `keepAsideFirst`: the stored
    // edit did not fit the recording, so the first save keeps it aside before replacing it.
    void start(EditStore::StoredVersion seen, bool keepAsideFirst);
    // Hands `document` over to be written; returns at once.
    void save(const EditDocument& document);
    // A save refused before any writing (the recording cannot be read): reported as a failure.
    void refuse(const QString& message);
    // Waits until every save handed over is written, and reports their outcomes now.
    void flush();
    // A save handed over has not reported its outcome yet.
    bool isSaving() const { return m_unreported > 0; }

    // The last failed save; cleared by the next that succeeds or by clearError().
    std::optional<QString> error() const { return m_error; }
    void clearError();

signals:
    void errorChanged();
    void notice(const QString& message);

private:
    struct Outcome {
        std::optional<QString> error;
        std::optional<QString> keptAside;  // the other editor's version, as its file name
    };
    struct Writer;

    void report();
    void land(const Outcome& outcome);
    void fail(const QString& message);

    const QString m_moviePath;
    std::shared_ptr<Writer> m_writer;
    std::optional<QString> m_error;
    int m_unreported = 0;  // writes handed to the queue whose outcome has not been reported
    // Last: destroyed first, so the waiting write runs while the writer's state still exists.
    SerialQueue m_queue{"app.tessary.editor.save"};
};

}  // namespace tessary
