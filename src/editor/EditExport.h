#pragma once

#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "editor/ExportOptions.h"
#include "editor/ExportPlan.h"
#include "layout/OutputSettings.h"
#include "platform/core/Result.h"
#include "render/LookBox.h"
#include "render/OpenedRecording.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// The editor's export and the size sample of the export sheet. Each run renders, encodes and
// writes on a thread of its own ("app.tessary.editor.export"), into a temporary file beside the
// target that replaces the target only when complete, so a failed or cancelled export never
// costs the user the file that was there.
//
// Threads: lives on the GUI thread, where every call is made, `progressChanged` is emitted and
// every completion runs. A run holds no pointer to this object once started: it outlives it,
// and its completion still runs (with progress back to none) when the editor has gone.
class EditExport : public QObject {
    Q_OBJECT

public:
    // Everything a run reads, taken on the GUI thread when it starts: a snapshot of the edit, the
    // opened recording, gain boxes of its own and, when the frames need processing, a render
    // state of its own (never the player's).
    struct Job {
        EditDocument document{0.0};
        std::shared_ptr<const OpenedRecording> recording;
        ExportOptions options;
        OutputSettings::Codec codec = OutputSettings::Codec::h264;
        std::shared_ptr<GainBox> gain;
        std::shared_ptr<GainBox> musicGain;
        std::vector<double> clicks;
        std::shared_ptr<LookBox> box;  // null: the recorded picture as it is
        // The style hides sensitive text or faces but no scan result exists: hiding nothing
        // would publish it, so the run fails with sensitiveTextNotFound.
        bool scanMissing = false;
    };

    explicit EditExport(QObject* parent = nullptr);

    // 0 to 1 while an export runs, none otherwise.
    std::optional<double> progress() const { return m_progress; }
    void setProgress(std::optional<double> progress);

    // Starts an export: progress becomes 0 and cancel() applies from now on, also while the
    // caller still waits for what the export needs before calling start().
    void begin();
    // Exports `job` to `path`. `done` runs on the GUI thread after every progress report, once
    // progress is none again.
    void start(Job job, const QString& path, std::function<void(Status<ExportError>)> done);
    // Ends a running export early: its temporary file is removed, the target is left as it was,
    // and its `done` gets MediaError::Code::cancelled.
    void cancel();

    // Exports `sample` (`seconds` long) into the private temporary folder and hands `done` its
    // bytes per second, or none when it fails; the file is removed. A later sample, and
    // stopSample(), stop an earlier one, whose `done` then never runs.
    void measureRate(Job sample, double seconds, std::function<void(std::optional<double>)> done);
    void stopSample();

signals:
    void progressChanged();

private:
    using Finish = std::function<void(Status<ExportError>)>;  // runs on the export's thread
    static void run(Job job, QString path, std::shared_ptr<std::atomic<bool>> cancel, std::function<void(double)> progress,
                    Finish finish);

    std::optional<double> m_progress;
    std::shared_ptr<std::atomic<bool>> m_cancel;      // the running export's cancel flag
    std::shared_ptr<std::atomic<bool>> m_rateCancel;  // the running size sample's cancel flag
    int m_rateRun = 0;                                // the latest size sample; older ones are dropped
};

}  // namespace tessary
