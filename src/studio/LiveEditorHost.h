#pragma once

#include "editor/EditorModel.h"
#include "studio/EditorHost.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Settings;

// The studio's editor side in the application: owns the one open EditorModel, which the editor
// page shows through `editor`, remembers the export choices under "exportOptions" and runs the
// editor's export.
//
// An export runs to its end even when its editor is closed meanwhile: the closed model is kept
// (closed, not shown) until its export has finished, then deleted. Quitting is the one thing
// that ends an export early (cancelExport).
//
// GUI thread only.
class LiveEditorHost : public QObject, public EditorHost {
    Q_OBJECT
    Q_PROPERTY(tessary::EditorModel* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QUndoStack* undoStack READ undoStack CONSTANT)

public:
    explicit LiveEditorHost(Settings& settings, QObject* parent = nullptr);
    ~LiveEditorHost() override;

    // The open editor, or null.
    EditorModel* editor() const { return m_editor.get(); }
    // The undo history of the open editor's commits; emptied when it closes.
    QUndoStack* undoStack() { return &m_undo; }

    void open(const QString& moviePath) override;
    void close() override;
    void setPicturesChanged(PicturesChanged changed) override { m_picturesChanged = std::move(changed); }
    std::optional<double> exportProgress() const override;
    void saveOptions(const ExportRequest& request) override;
    void exportEdit(const ExportRequest& request, OutputSettings::Codec codec, const QString& path, ExportDone done) override;

    bool isExporting() const { return m_exporting != nullptr; }
    // Ends the running export early (its unfinished file removed, the target left as it was);
    // `done` runs on the GUI thread once it has ended, at once when none runs.
    void cancelExport(std::function<void()> done);

signals:
    void editorChanged();
    void exportProgressChanged();
    // The open editor's notice (EditorModel::notice): the application shows it as a toast.
    void notice(const QString& message);

private:
    void exportEnded(EditorModel* model);

    Settings& m_settings;
    QUndoStack m_undo;
    std::unique_ptr<EditorModel> m_editor;
    EditorModel* m_exporting = nullptr;                  // the model whose export runs
    std::vector<std::unique_ptr<EditorModel>> m_closed;  // closed while exporting
    std::vector<std::function<void()>> m_afterExport;    // cancelExport callers waiting
    PicturesChanged m_picturesChanged;
};

}  // namespace tessary
