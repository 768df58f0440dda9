/*
 * Turns the studio's current state into what the window shows, and its commands into guarded calls
 * on the studio, the open editor or the undo stack. Nothing about the page is cached: state()
 * builds a snapshot on each read, the shell rules answer from it, and one broad signal makes the
 * views read again. Commands check the same rules before acting, so a call that arrives while its
 * item is disabled is dropped. The inspector preference is the exception, held here and written to
 * the settings when it changes. Save dialogs and update checks answer later, through callbacks
 * that hold the studio weakly.
 */
#include "app/MainWindowModel.h"

#include "app/AppLog.h"
#include "app/ExportSaveDialog.h"
#include "app/ExportTarget.h"
#include "editor/EditorModel.h"
#include "editor/PlaybackClock.h"
#include "platform/desktop/DesktopFiles.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "studio/StudioModel.h"
#include "ui/chrome/FileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace tessary {
namespace {

// The settings key is read once in the constructor and written on each change of the column.
// Renaming it would lose the stored choice, and the column would come back as shown.
constexpr const char* kShowInspector = "showInspector";
const QString kUpdateSymbol = QStringLiteral("arrow.down.circle.fill");

// An empty result means the text names no value of the enum; the choose commands then do nothing,
// so a mistyped name in a view has no effect.
template <typename E>
std::optional<E> named(const QString& name) {
    return enumFromName<E>(name.toStdString());
}

}  // namespace

MainWindowModel::MainWindowModel(StudioModel& studio, Settings& settings, StudioScheduler& scheduler, Views views,
                                 QString version, QObject* parent)
    : QObject(parent),
      m_studio(studio),
      m_settings(settings),
      m_views(std::move(views)),
      m_version(std::move(version)),
      m_showInspector(settings.boolValue(kShowInspector).value_or(true)),
      m_toastTimer(scheduler, [this](const Uuid& id) { m_studio.clearToast(QString::fromStdString(id.toString())); }) {
    // These four signals cover what state() reads from the studio. A new field taken from
    // elsewhere in the studio needs its signal added here, or the properties would go stale.
    for (auto signal : {&StudioModel::layoutChanged, &StudioModel::recordingStateChanged,
                        &StudioModel::showingLibraryChanged, &StudioModel::editorChanged})
        connect(&m_studio, signal, this, &MainWindowModel::studioChanged);
    connect(&m_studio, &StudioModel::toastChanged, this, [this] { m_toastTimer.shown(m_studio.toast()); });
    // The export sheet can only show an open edit; a request without one is taken back, or the
    // flag would stay up with nothing that could ever lower it.
    connect(&m_studio, &StudioModel::showingExportChanged, this, [this] {
        // If lowering the flag signals again, this handler finds it already down and stops, so the
        // two cannot loop.
        if (m_studio.showingExport() && !editorShown()) m_studio.setShowingExport(false);
    });
    // Without a library view the window starts in the studio instead of on a page it cannot show.
    if (m_studio.showingLibrary() && !offered(QStringLiteral("library"))) m_studio.setShowingLibrary(false);
    // A toast raised before the connection above existed would otherwise get no timer and stay up.
    m_toastTimer.shown(m_studio.toast());
}

MainWindowModel::~MainWindowModel() = default;

QUrl MainWindowModel::presetsUrl() const {
    const auto it = m_views.urls.find(QStringLiteral("presets"));
    return it != m_views.urls.end() ? it->second : QUrl();
}

// A name registered with an invalid URL counts the same as one not registered.
bool MainWindowModel::offered(const QString& name) const {
    const auto it = m_views.urls.find(name);
    return it != m_views.urls.end() && it->second.isValid();
}

// Both halves matter: an edit that is open while no editor view is registered must not count as
// shown, or the title, export and Clip commands would act for a page the window cannot display.
bool MainWindowModel::editorShown() const { return m_studio.editor().has_value() && offered(QStringLiteral("editor")); }

// The library flag is masked by whether its view exists, so the rules cannot pick a page without a
// view on the strength of the studio's flag alone.
ShellState MainWindowModel::state() const {
    ShellState s;
    s.editorOpen = editorShown();
    s.showingLibrary = m_studio.showingLibrary() && offered(QStringLiteral("library"));
    s.mode = m_studio.layout().mode;
    s.format = m_studio.layout().format;
    s.phase = m_studio.recordingState().phase;
    s.landscape = m_studio.layout().isLandscape();
    return s;
}

void MainWindowModel::studioChanged() { emit changed(); }

QString MainWindowModel::page() const {
    switch (pageFor(state())) {
    case ShellPage::editor: return QStringLiteral("editor");
    case ShellPage::library: return QStringLiteral("library");
    case ShellPage::studio: return QStringLiteral("studio");
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets the
    // compiler warn when a page is added and not handled.
    return QStringLiteral("studio");
}

QUrl MainWindowModel::pageUrl() const {
    const auto it = m_views.urls.find(page());
    return it == m_views.urls.end() ? QUrl() : it->second;
}

// The choice depends on the editor alone, so this can name the studio's inspector while the
// library is in front; hasInspector answers separately whether the page has a column.
QUrl MainWindowModel::inspectorUrl() const {
    const QString name = editorShown() ? QStringLiteral("editorInspector") : QStringLiteral("studioInspector");
    const auto it = m_views.urls.find(name);
    return it == m_views.urls.end() ? QUrl() : it->second;
}

void MainWindowModel::setInspectorPresented(bool presented) {
    // On pages without a column the write is ignored, so the preference survives them.
    if (!hasInspector() || presented == m_showInspector) return;
    m_showInspector = presented;
    m_settings.setBool(kShowInspector, presented);
    emit changed();
}

// The property is declared CONSTANT, so views read it once. That holds because the registered
// views are set in the constructor and not changed afterwards. With neither launcher nor library
// the list is camera, dual.
QStringList MainWindowModel::tabs() const {
    QStringList list;
    if (m_views.desktopOffered) list << QStringLiteral("desktop");
    list << QStringLiteral("camera") << QStringLiteral("dual");
    if (offered(QStringLiteral("library"))) list << QStringLiteral("library");
    return list;
}

QString MainWindowModel::title() const {
    // Only the last suffix is dropped: an edit at "/v/Talk 1.2.edit" is titled "Talk 1.2".
    if (editorShown()) return QFileInfo(*m_studio.editor()).completeBaseName();
    return QStringLiteral("Brimvo Studio");
}

bool MainWindowModel::mirrorCamera() const { return m_studio.layout().mirrorCamera; }

void MainWindowModel::selectTab(const QString& name) {
    const auto tab = tabNamed(name);
    if (!tab || !tabsEnabled()) return;
    switch (*tab) {
    case ShellTab::library:
        // The capture mode stays as it was.
        if (offered(QStringLiteral("library"))) m_studio.setShowingLibrary(true);
        return;
    case ShellTab::camera:
    case ShellTab::dual:
        // Leaving the library does not depend on the mode, so picking the tab of the mode already
        // set still brings the studio page back.
        m_studio.setShowingLibrary(false);
        m_studio.setMode(*tab == ShellTab::camera ? CaptureMode::camera : CaptureMode::dual);
        return;
    case ShellTab::desktop:
        // The studio answers by opening the desktop launcher; the page follows its mode later.
        m_studio.setMode(CaptureMode::desktop);
        return;
    }
}

bool MainWindowModel::openRecordingsFolder() const {
    return m_views.recordings.isLocalFile() && desktop::openFolder(m_views.recordings.toLocalFile());
}

void MainWindowModel::chooseMode(const QString& mode) {
    const auto m = named<CaptureMode>(mode);
    if (!m || !modesEnabled()) return;
    if (*m == CaptureMode::desktop) {
        // The launcher opens, and the page follows the mode it enters.
        if (m_views.desktopOffered && *m != m_studio.layout().mode) m_studio.setMode(*m);
        return;
    }
    // From the library the keys show the studio page in that mode, as its tabs do; on the
    // studio page the checked item changes nothing. An open editor stays in front.
    if (!editorShown()) m_studio.setShowingLibrary(false);
    if (*m != m_studio.layout().mode) m_studio.setMode(*m);
}

void MainWindowModel::chooseFormat(const QString& format) {
    if (const auto f = named<CanvasFormat>(format)) m_studio.setFormat(*f);
}

void MainWindowModel::chooseScreenFraming(const QString& framing) {
    if (!framingEnabled()) return;
    if (const auto f = named<ScreenFraming>(framing)) m_studio.setScreenFraming(*f);
}

void MainWindowModel::toggleRecording() {
    if (recordEnabled()) m_studio.toggleRecording();
}

// The layout is copied, one field flipped and the whole handed back, so the other fields keep
// their values and the studio sees a single change.
void MainWindowModel::swapScreenAndCamera() {
    if (!swapEnabled()) return;
    Layout l = m_studio.layout();
    l.screenOnTop = !l.screenOnTop;
    m_studio.setLayout(l);
}

void MainWindowModel::toggleMirrorCamera() {
    Layout l = m_studio.layout();
    l.mirrorCamera = !l.mirrorCamera;
    m_studio.setLayout(l);
}

void MainWindowModel::resetFraming() { m_studio.resetAllFraming(); }

// Without a library view the flag is set to false, which leaves the window on the studio page, as
// at construction.
void MainWindowModel::backToLibrary() {
    m_studio.openEditor(std::nullopt);
    m_studio.setShowingLibrary(offered(QStringLiteral("library")));
}

void MainWindowModel::exportVideo() {
    if (editorShown()) m_studio.exportEdit();
}

void MainWindowModel::askExportTarget(const QString& proposedPath, const QString& extension, QWindow* over) {
    // QFileDialog is a widget and needs a QApplication; the cast is null for a plain
    // QGuiApplication too.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCWarning(logApp) << "no save dialog without a QApplication";
        // The request must be answered even here. The empty path counts as a cancel, so the studio
        // is not left waiting for a dialog that will not come.
        m_studio.completeExportSave(QString());
        m_studio.raiseToast(QStringLiteral("exclamationmark.triangle.fill"), FileChooser::unavailableMessage());
        return;
    }
    // The file types the dialog offers: only the one the chosen format writes.
    static const std::map<QString, QString> types{{QStringLiteral("mp4"), QStringLiteral("MPEG-4 Movie")},
                                                  {QStringLiteral("mov"), QStringLiteral("QuickTime Movie")},
                                                  {QStringLiteral("gif"), QStringLiteral("GIF Image")}};
    // A format missing from the table is shown by its extension in capitals, so "webm" would read
    // "WEBM".
    const auto type = types.find(extension);
    auto* dialog = new ExportSaveDialog(proposedPath, extension, type == types.end() ? extension.toUpper() : type->second,
                                        over);
    // The answer comes after this method has returned, when the studio may be gone; the weak
    // pointer then drops it. The dialog gets no parent because it deletes itself once it has
    // answered.
    QPointer<StudioModel> studio(&m_studio);
    connect(dialog, &ExportSaveDialog::chosen, this, [studio](const QString& path) {
        if (studio) studio->completeExportSave(path);
    });
    dialog->show();
}

std::optional<QString> MainWindowModel::chosenExportPath(const QUrl& file, const QUrl& folder, const QString& extension) {
    // An empty string inside the optional means cancelled, while an empty optional means the
    // answer cannot be used. Callers must keep the two apart.
    if (file.isEmpty()) return QString();
    QString path;
    if (file.isLocalFile()) path = file.toLocalFile();
    else if (file.scheme().isEmpty()) path = file.path(QUrl::FullyDecoded);
    else return std::nullopt;
    // The base matters only for a relative answer. If it is empty or itself relative, such an
    // answer gives no path.
    const QString base = folder.isLocalFile() ? folder.toLocalFile() : folder.path(QUrl::FullyDecoded);
    // A folder keeps its name: writing to it is refused in words.
    const auto asIs = ExportTarget::path(path, base, QString(), QDir::homePath());
    // The first pass adds no extension, so the disk can be asked about the name as typed. "Movies"
    // in "/home/a" stays "/home/a/Movies" if that is a folder; otherwise the second pass makes it
    // "/home/a/Movies.mp4" for mp4.
    if (asIs && !asIs->isEmpty() && QFileInfo(*asIs).isDir()) return asIs;
    return ExportTarget::path(path, base, extension, QDir::homePath());
}

void MainWindowModel::toggleInspector() {
    m_showInspector = !m_showInspector;
    m_settings.setBool(kShowInspector, m_showInspector);
    emit changed();
}

void MainWindowModel::checkForUpdates() {
    if (!checkUpdates) return;
    // The report may arrive much later, so the callback captures only a weak pointer to the studio
    // and nothing of this model.
    QPointer<StudioModel> studio(&m_studio);
    checkUpdates([studio](const QString& text) {
        if (studio) studio->raiseToast(kUpdateSymbol, text);
    });
}

void MainWindowModel::quit() {
    if (quitRequested) quitRequested();
}

void MainWindowModel::setUndoStack(QUndoStack* stack) {
    // Setting the same stack again must stop here, or each signal would be connected twice.
    if (m_undo == stack) return;
    // Without this the former stack's edits would keep refreshing the menu of the new one.
    if (m_undo) disconnect(m_undo, nullptr, this, nullptr);
    m_undo = stack;
    if (m_undo) {
        connect(m_undo, &QUndoStack::canUndoChanged, this, &MainWindowModel::undoChanged);
        connect(m_undo, &QUndoStack::canRedoChanged, this, &MainWindowModel::undoChanged);
        connect(m_undo, &QUndoStack::undoTextChanged, this, &MainWindowModel::undoChanged);
        connect(m_undo, &QUndoStack::redoTextChanged, this, &MainWindowModel::undoChanged);
    }
    // Sent for a null stack too, so the titles fall back to plain "Undo" and "Redo" and both items
    // turn off.
    emit undoChanged();
}

QString MainWindowModel::undoTitle() const {
    // canUndo() also checks that the stack still exists, so it has to come before undoText(). An
    // action named "Split" gives "Undo Split"; an unnamed one gives "Undo".
    return canUndo() && !m_undo->undoText().isEmpty() ? QStringLiteral("Undo ") + m_undo->undoText() : QStringLiteral("Undo");
}

QString MainWindowModel::redoTitle() const {
    return canRedo() && !m_undo->redoText().isEmpty() ? QStringLiteral("Redo ") + m_undo->redoText() : QStringLiteral("Redo");
}

void MainWindowModel::undo() {
    if (canUndo()) m_undo->undo();
}

void MainWindowModel::redo() {
    if (canRedo()) m_undo->redo();
}

// Asked anew by every Clip command instead of keeping the pointer, since the open editor can
// change between calls. Null when the menu is disabled, when no provider is set, or when the
// provider has no editor.
EditorModel* MainWindowModel::clipEditor() const {
    // The Clip menu is live only while the window shows the editor.
    return clipEnabled() && openEditor ? openEditor() : nullptr;
}

void MainWindowModel::playPause() {
    if (EditorModel* e = clipEditor()) e->togglePlay();
}

void MainWindowModel::splitAtPlayhead() {
    // The playhead as the clock shows it now, also while playing.
    if (EditorModel* e = clipEditor()) e->split(e->clock()->sourceTime());
}

void MainWindowModel::deleteSelection() {
    if (EditorModel* e = clipEditor()) e->deleteSelection();
}

void MainWindowModel::previousCut() {
    if (EditorModel* e = clipEditor()) e->jumpToPreviousCut();
}

void MainWindowModel::nextCut() {
    if (EditorModel* e = clipEditor()) e->jumpToNextCut();
}

}  // namespace tessary

#include "moc_MainWindowModel.cpp"
