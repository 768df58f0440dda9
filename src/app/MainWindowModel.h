#pragma once

#include "app/ShellRules.h"
#include "app/ToastTimer.h"

#include <QObject>
#include <QPointer>
#include <QUndoStack>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>

namespace tessary {

class EditorModel;
class Settings;
class StudioModel;
class StudioScheduler;

// The main window's view of the studio: the page it shows, the inspector column, the mode tabs,
// title and subtitle, the toolbar's items and the menus' titles and enabled states, all read
// from the studio's published state through ShellRules; and the commands of the toolbar and the
// menus, each handed to the studio model, or to the open editor and its undo history. Pages whose views are not part of the application
// (no URL registered) are not offered: their tab is hidden and the window never turns to them.
// GUI thread only.
class MainWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the window model")

    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY changed)
    Q_PROPERTY(QUrl inspectorUrl READ inspectorUrl NOTIFY changed)
    Q_PROPERTY(bool hasInspector READ hasInspector NOTIFY changed)
    Q_PROPERTY(bool showInspector READ showInspector NOTIFY changed)
    Q_PROPERTY(bool inspectorPresented READ inspectorPresented WRITE setInspectorPresented NOTIFY changed)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(bool showsExport READ showsExport NOTIFY changed)
    Q_PROPERTY(bool showsPresets READ showsPresets NOTIFY changed)
    Q_PROPERTY(QUrl presetsUrl READ presetsUrl CONSTANT)
    Q_PROPERTY(bool showsModeTabs READ showsModeTabs NOTIFY changed)
    Q_PROPERTY(bool showsFormatPicker READ showsFormatPicker NOTIFY changed)
    Q_PROPERTY(bool showsInspectorButton READ showsInspectorButton NOTIFY changed)
    Q_PROPERTY(bool tabsEnabled READ tabsEnabled NOTIFY changed)
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY changed)
    Q_PROPERTY(bool modesEnabled READ modesEnabled NOTIFY changed)
    Q_PROPERTY(bool swapEnabled READ swapEnabled NOTIFY changed)
    Q_PROPERTY(bool framingEnabled READ framingEnabled NOTIFY changed)
    Q_PROPERTY(bool clipEnabled READ clipEnabled NOTIFY changed)
    Q_PROPERTY(bool mirrorCamera READ mirrorCamera NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoChanged)
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY undoChanged)
    Q_PROPERTY(QString redoTitle READ redoTitle NOTIFY undoChanged)
    Q_PROPERTY(double inspectorMinimumWidth READ inspectorMinimumWidth CONSTANT)
    Q_PROPERTY(double inspectorIdealWidth READ inspectorIdealWidth CONSTANT)
    Q_PROPERTY(double inspectorMaximumWidth READ inspectorMaximumWidth CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QUrl recordingsUrl READ recordingsUrl CONSTANT)

public:
    // The views of each page, by page name ("studio", "library", "editor"), and of the
    // inspectors ("studioInspector", "editorInspector"); a name without a URL is not offered.
    // `desktopOffered`: the desktop launcher exists, so the Desktop tab can start desktop mode.
    struct Views {
        std::map<QString, QUrl> urls;
        bool desktopOffered = false;
        QUrl recordings;  // the recordings folder, linked from the About box
    };
    MainWindowModel(StudioModel& studio, Settings& settings, StudioScheduler& scheduler, Views views, QString version,
                    QObject* parent = nullptr);
    ~MainWindowModel() override;

    ShellState state() const;

    QString page() const;
    QUrl pageUrl() const;
    QUrl inspectorUrl() const;
    bool hasInspector() const { return pageHasInspector(state()); }
    bool showInspector() const { return m_showInspector; }
    bool inspectorPresented() const { return m_showInspector && hasInspector(); }
    // The column closed or opened by the user: remembered only where the page has a column.
    void setInspectorPresented(bool presented);
    QString tab() const { return QString::fromLatin1(tabName(tabFor(state()))); }
    QStringList tabs() const;
    QString title() const;
    QString subtitle() const { return subtitleFor(state()); }
    bool showsBack() const { return toolbarFor(state()).back; }
    bool showsExport() const { return toolbarFor(state()).exportButton; }
    // The toolbar's presets menu ("presets" among the views).
    QUrl presetsUrl() const;
    bool showsPresets() const { return toolbarFor(state()).presets && offered(QStringLiteral("presets")); }
    bool showsModeTabs() const { return toolbarFor(state()).modeTabs; }
    bool showsFormatPicker() const { return toolbarFor(state()).formatPicker; }
    bool showsInspectorButton() const { return toolbarFor(state()).inspectorButton && inspectorUrl().isValid(); }
    bool tabsEnabled() const { return toolbarFor(state()).tabsEnabled; }
    QString recordTitle() const { return menusFor(state()).recordTitle; }
    bool recordEnabled() const { return menusFor(state()).recordEnabled; }
    bool modesEnabled() const { return menusFor(state()).modesEnabled; }
    bool swapEnabled() const { return menusFor(state()).swapEnabled; }
    bool framingEnabled() const { return menusFor(state()).framingEnabled; }
    bool clipEnabled() const { return menusFor(state()).clipEnabled; }
    bool mirrorCamera() const;
    // The Edit menu: "Undo <action>" and "Redo <action>" after the edit's commit names, plain
    // "Undo" and "Redo" while there is nothing to take back or do again.
    bool canUndo() const { return m_undo && m_undo->canUndo(); }
    bool canRedo() const { return m_undo && m_undo->canRedo(); }
    QString undoTitle() const;
    QString redoTitle() const;
    // The history the edits of the open editor register in (not owned; none: nothing to undo).
    void setUndoStack(QUndoStack* stack);
    double inspectorMinimumWidth() const { return InspectorWidth::minimum; }
    double inspectorIdealWidth() const { return InspectorWidth::ideal; }
    double inspectorMaximumWidth() const { return InspectorWidth::maximum; }
    QString version() const { return m_version; }
    QUrl recordingsUrl() const { return m_views.recordings; }

    // Commands of the toolbar and the menus.
    Q_INVOKABLE void selectTab(const QString& name);
    // Opens the recordings folder in the desktop's file manager; false when none opened it.
    Q_INVOKABLE bool openRecordingsFolder() const;
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void chooseFormat(const QString& format);
    Q_INVOKABLE void chooseScreenFraming(const QString& framing);
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void swapScreenAndCamera();
    Q_INVOKABLE void toggleMirrorCamera();
    Q_INVOKABLE void resetFraming();
    Q_INVOKABLE void backToLibrary();
    Q_INVOKABLE void exportVideo();
    Q_INVOKABLE void toggleInspector();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The Clip menu, on the open editor; nothing without one.
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void splitAtPlayhead();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void previousCut();
    Q_INVOKABLE void nextCut();

    // The save dialog of a file export, asked for by the studio, over `over` (ExportSaveDialog):
    // its answer goes back to the studio, which exports to it or, for an empty one, nothing.
    // Without a QApplication no dialog can be shown: nothing is exported and a notice says why.
    Q_INVOKABLE void askExportTarget(const QString& proposedPath, const QString& extension, QWindow* over = nullptr);
    // The local path of a save dialog's answer in every form a dialog gives it (a file URL, a
    // path without a scheme: absolute, "~/", or relative to `folder`), by ExportTarget's rules;
    // an existing folder stays as it is. Empty for an empty answer; none for a URL that is no
    // local file.
    static std::optional<QString> chosenExportPath(const QUrl& file, const QUrl& folder, const QString& extension);

    // Set by the application: what "Check for Updates…" and Quit do, and the open editor the
    // Clip menu acts on (null while none is open).
    std::function<void(std::function<void(const QString&)> report)> checkUpdates;
    std::function<void()> quitRequested;
    std::function<EditorModel*()> openEditor;

signals:
    void changed();
    void undoChanged();

private:
    bool offered(const QString& name) const;
    bool editorShown() const;
    void studioChanged();
    EditorModel* clipEditor() const;

    StudioModel& m_studio;
    Settings& m_settings;
    Views m_views;
    QString m_version;
    bool m_showInspector = true;
    ToastTimer m_toastTimer;
    QPointer<QUndoStack> m_undo;
};

}  // namespace tessary
