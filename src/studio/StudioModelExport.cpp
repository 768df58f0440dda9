// Opening recordings in the editor, and exports to a file or the clipboard.
#include "studio/StudioModel.h"

#include "studio/Library.h"
#include "studio/StudioLog.h"

#include "document/EditStore.h"
#include "platform/desktop/DesktopFiles.h"
#include "platform/files/Files.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace tessary {

void StudioModel::openEditor(std::optional<QString> moviePath) {
    if (moviePath == m_editorPath) return;
    const std::optional<QString> previous = m_editorPath;
    if (previous && m_editorHost) m_editorHost->close();
    if (moviePath && m_editorHost) m_editorHost->open(*moviePath);
    setEditorPath(std::move(moviePath));
    // Its edit may have changed the pictures of the recording that was open.
    if (previous) m_library.refresh(*previous);
}

bool StudioModel::exportBusy() const {
    return m_exportRunning || m_pendingSave.has_value() || (m_editorHost && m_editorHost->exportProgress());
}

void StudioModel::exportEdit() {
    if (!m_editorPath || exportBusy()) return;
    setShowingExport(true);
}

QString StudioModel::exportExtension(EditorHost::ExportFormat format) { return ExportOptions::extension(format); }

void StudioModel::runExport(EditorHost::ExportRequest request) {
    if (!m_editorPath || !m_editorHost || exportBusy()) return;
    m_editorHost->saveOptions(request);
    setShowingExport(false);
    const QString extension = exportExtension(request.format);
    // The save dialog starts where the last file export went, while that folder is there, on a
    // name free in it.
    const bool toLastFolder = request.destination == EditorHost::ExportDestination::file && !m_lastExportFolder.isEmpty() &&
                              QFileInfo(m_lastExportFolder).isDir();
    const QString proposed = EditStore::exportPath(
        toLastFolder ? files::appendingPathComponent(m_lastExportFolder, files::fileName(*m_editorPath)) : *m_editorPath,
        extension);

    if (request.destination == EditorHost::ExportDestination::file) {
        m_pendingSave = request;
        m_pendingSaveEditor = m_editorPath;
        emit exportSaveRequested(proposed, extension);
        return;
    }
    // The clipboard's file lives in the private temporary folder, under the proposed name; the
    // folder is ours alone (0700), so an older copy of that name can be replaced safely.
    auto folder = files::privateTempFolder();
    if (!folder) {
        raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("Export failed: ") + folder.error().message());
        return;
    }
    const QString path = files::appendingPathComponent(*folder, files::fileName(proposed));
    QFile::remove(path);
    if (auto created = files::createExclusively(path); !created) {
        raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("Export failed: ") + created.error().message());
        return;
    }
    startExport(request, path);
}

void StudioModel::completeExportSave(const QString& path) {
    if (!m_pendingSave) return;
    const EditorHost::ExportRequest request = *m_pendingSave;
    const std::optional<QString> editor = m_pendingSaveEditor;
    m_pendingSave.reset();
    m_pendingSaveEditor.reset();
    // A cancelled dialog ends the request silently; so does an editor that closed meanwhile.
    if (path.isEmpty() || editor != m_editorPath) return;
    // A name that cannot be written is told at once, before any of the export is made.
    if (auto placeable = files::checkCanSave(path); !placeable) {
        qCWarning(logStudio) << "export target refused:" << path << placeable.error().detail;
        raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("Export failed: ") + placeable.error().message());
        return;
    }
    startExport(request, path);
}

void StudioModel::startExport(EditorHost::ExportRequest request, QString path) {
    m_exportRunning = true;
    qCInfo(logStudio) << "export to" << path;
    m_editorHost->exportEdit(request, m_output.codec, path, [this, alive = m_alive, request, path](std::optional<QString> error) {
        if (!*alive) return;
        m_exportRunning = false;
        if (error) {
            qCWarning(logStudio) << "export failed:" << *error;
            raiseToast(QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Export failed: ") + *error);
            return;
        }
        if (request.destination == EditorHost::ExportDestination::clipboard) {
            auto* data = new QMimeData();
            data->setUrls({QUrl::fromLocalFile(path)});
            QGuiApplication::clipboard()->setMimeData(data);
            raiseToast(QStringLiteral("doc.on.clipboard.fill"),
                       (request.format == EditorHost::ExportFormat::gif ? QStringLiteral("GIF") : QStringLiteral("Video")) +
                           QStringLiteral(" copied. Paste it where you want to share it."));
            return;
        }
        m_lastExportFolder = QFileInfo(path).absolutePath();
        m_library.reload();
        m_reveal(path);
        raiseToast(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Exported ") + files::fileName(path));
    });
}

// The file manager may have to start first, which takes seconds: its answer is awaited on the
// event loop, never by holding the window.
void StudioModel::showInFolder(const QString& path) { desktop::showItems({path}); }

}  // namespace tessary
