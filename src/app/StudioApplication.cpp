#include "app/StudioApplication.h"

#include "app/AppInfo.h"
#include "app/AppLog.h"
#include "app/AppUpdater.h"
#include "app/MainWindowModel.h"
#include "app/QuitController.h"
#include "app/SettingsMigration.h"
#include "app/UpdaterEnvironment.h"
#include "capture/CaptureEngine.h"
#include "layout/AppFolders.h"
#include "platform/desktop/ScreenSaverInhibitor.h"
#include "platform/devices/ScreenStream.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryJournal.h"
#include "platform/settings/Settings.h"
#include "studio/Library.h"
#include "studio/LiveEditorHost.h"
#include "studio/LiveStudioEngine.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"
#include "studio/StudioScheduler.h"
#include "studio/ThumbnailCache.h"
#include "ui/desktop/DesktopLauncher.h"
#include "ui/desktop/RecordingHUD.h"
#include "ui/editor/ExportSheetModel.h"
#include "ui/library/LibraryHost.h"
#include "ui/studio/PreviewSource.h"
#include "ui/studio/StudioPage.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>

#ifndef TESSARY_VERSION
#define TESSARY_VERSION "0.0"
#endif

namespace tessary {
namespace {

// The window's pages and inspectors that the application has views for. A page missing here
// is not offered (its tab is hidden and the window never turns to it). Desktop mode is set up
// by the launcher the application always makes, so its tab is offered too.
MainWindowModel::Views availableViews(const Library& library) {
    MainWindowModel::Views views;
    views.desktopOffered = true;
    views.recordings = QUrl::fromLocalFile(library.folder());
    views.urls[QStringLiteral("library")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/LibraryPageHost.qml"));
    views.urls[QStringLiteral("studio")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/StudioPageHost.qml"));
    views.urls[QStringLiteral("studioInspector")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/StudioInspectorHost.qml"));
    views.urls[QStringLiteral("editor")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/EditorPageHost.qml"));
    views.urls[QStringLiteral("editorInspector")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/EditorInspectorHost.qml"));
    views.urls[QStringLiteral("presets")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/PresetBarHost.qml"));
    return views;
}

// A save or an export killed in the middle of its write leaves its hidden temporary beside the
// file it was making. The ones no running write claims go from the folders the application saves
// into (the settings', the recordings' with their edits and the library's index, the pictures')
// and, for exports, from wherever the exports' journal says they were written. Only temporaries
// of the application's own form are looked at: no file of the user is ever taken.
void removeAbandonedSaves(const Settings& settings) {
    const QString recordings = AppFolders::movies();
    const QString folders[] = {files::parentFolder(settings.filePath()), recordings,
                               files::appendingPathComponent(recordings, QStringLiteral(".edits")), ThumbnailCache::folder()};
    for (const QString& folder : folders) files::removeAbandonedTemporaries(folder);
    files::TemporaryJournal::exports().removeAbandoned();
}

}  // namespace

StudioApplication::StudioApplication(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings) {}

std::unique_ptr<StudioApplication> StudioApplication::launch(Settings& settings) {
    QGuiApplication::setApplicationName(QStringLiteral("Brimvo Studio"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brimvo Studio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brimvo-studio"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Tessary/App/icons/brimvo-studio.svg")));
    // Fusion takes the window's fixed dark palette whatever the desktop's theme says.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // Before anything here saves a file.
    removeAbandonedSaves(settings);
    // Before anything reads a setting.
    SettingsMigration::run(settings, SettingsMigration::formerFilePath());

    auto application = std::make_unique<StudioApplication>(settings);
    if (!application->start()) return nullptr;
    return application;
}

StudioApplication::~StudioApplication() {
    if (m_studio) m_studio->flushSettings();
}

QString StudioApplication::versionText() {
    const QString exeFolder = QCoreApplication::applicationDirPath();
    for (const QString& folder : {exeFolder, QDir(exeFolder).absoluteFilePath(QStringLiteral(".."))}) {
        if (const auto info = AppInfo::read(folder); info && !info->version.isEmpty())
            return info->build ? QStringLiteral("%1 (%2)").arg(info->version).arg(*info->build) : info->version;
    }
    return QStringLiteral(TESSARY_VERSION);
}

bool StudioApplication::start() {
    m_scheduler = StudioScheduler::eventLoop();
    // Before anything uses the screen: the portal's permission to record the same source again
    // is kept in the settings between runs.
    (void)ScreenCaptureService::standard(m_settings);
    m_capture = std::make_unique<CaptureEngine>();
    m_engine = std::make_unique<LiveStudioEngine>(*m_capture);
    m_library = std::make_unique<Library>();
    m_presets = std::make_unique<PresetStore>(m_settings);
    m_editor = std::make_unique<LiveEditorHost>(m_settings);
    // The X screen saver is suspended only in an X11 session; the desktop's, over D-Bus, in any.
    std::optional<QByteArray> x11Display;
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) x11Display = qgetenv("DISPLAY");
    m_screenSaver = std::make_unique<ScreenSaverInhibitor>(ScreenSaverInhibitor::Options{
        QGuiApplication::applicationDisplayName(), QDBusConnection::sessionBus(), std::move(x11Display)});
    m_studio = std::make_unique<StudioModel>(StudioModel::Services{
        *m_engine, *m_library, *m_presets, m_settings, *m_scheduler, m_editor.get(), {}, m_screenSaver.get()});
    connect(qApp, &QCoreApplication::aboutToQuit, m_studio.get(), &StudioModel::flushSettings);
    // What went wrong saving an edit shows as the window's notice, on every page.
    connect(m_editor.get(), &LiveEditorHost::notice, m_studio.get(), [studio = m_studio.get()](const QString& text) {
        studio->raiseToast(QStringLiteral("exclamationmark.triangle.fill"), text);
    });

    // A quit while an export runs ends the export (its unfinished file removed), then quits.
    QuitController::Hooks hooks;
    hooks.exporting = [editor = m_editor.get()] { return editor->isExporting(); };
    hooks.cancelExport = [editor = m_editor.get()](std::function<void()> done) { editor->cancelExport(std::move(done)); };
    m_quit = std::make_unique<QuitController>(std::move(hooks));
    m_quit->watchWindows();
    m_quit->handleSignals();
    m_quit->handleSessionEnd();

    UpdaterEnvironment environment = UpdaterEnvironment::forRunningApplication(m_settings);
    // A swap ends the application through the same rules as any other quit.
    environment.quit = [quit = QPointer(m_quit.get())] {
        if (quit) quit->requestQuit();
    };
    m_updater = std::make_unique<AppUpdater>(std::move(environment));

    m_windowModel = std::make_unique<MainWindowModel>(*m_studio, m_settings, *m_scheduler, availableViews(*m_library),
                                                      versionText());
    m_windowModel->checkUpdates = [this](std::function<void(const QString&)> report) {
        m_updater->checkNow(std::move(report));
    };
    m_windowModel->quitRequested = [this] { m_quit->requestQuit(); };
    // The Edit and Clip menus act on the open editor and the history its edits register in.
    m_windowModel->openEditor = [editor = m_editor.get()] { return editor->editor(); };
    m_windowModel->setUndoStack(m_editor->undoStack());
    connect(m_studio.get(), &StudioModel::mainWindowRaiseRequested, this, &StudioApplication::raiseWindow);

    // What the studio page's views read: the page over the studio model and its presets, and the
    // engine's preview frames.
    m_studioPage = std::make_unique<StudioPage>();
    m_studioPage->setStudio(m_studio.get());
    m_studioPage->setPresets(m_presets.get());
    m_studioPage->setPreferences(&m_settings);
    m_preview = std::make_unique<PreviewSource>(*m_capture);
    // What every library page is made over: the studio, the library and the stored view choices.
    m_libraryHost = std::make_unique<LibraryHost>(m_studio.get(), m_library.get(), &m_settings);

    m_qml = std::make_unique<QQmlApplicationEngine>();
    m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_qml->rootContext()->setContextProperty(QStringLiteral("appLibraryHost"), m_libraryHost.get());
    m_qml->rootContext()->setContextProperty(QStringLiteral("appStudioPage"), m_studioPage.get());
    m_qml->rootContext()->setContextProperty(QStringLiteral("appPreviewSource"), m_preview.get());
    m_qml->rootContext()->setContextProperty(QStringLiteral("appEditor"), m_editor.get());
    // The export sheet's choices over the open editor.
    m_exportSheet = std::make_unique<ExportSheetModel>();
    m_exportSheet->setSettings(&m_settings);
    m_exportSheet->setStudio(m_studio.get());
    m_exportSheet->setEditor(m_editor->editor());
    connect(m_editor.get(), &LiveEditorHost::editorChanged, m_exportSheet.get(),
            [this] { m_exportSheet->setEditor(m_editor->editor()); });
    m_qml->rootContext()->setContextProperty(QStringLiteral("appExportSheet"), m_exportSheet.get());
    m_qml->setInitialProperties({{QStringLiteral("studio"), QVariant::fromValue(m_studio.get())},
                                 {QStringLiteral("shell"), QVariant::fromValue(m_windowModel.get())},
                                 {QStringLiteral("updater"), QVariant::fromValue(m_updater.get())}});
    m_qml->load(QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/MainWindow.qml")));
    if (m_qml->rootObjects().isEmpty()) {
        qCCritical(logApp) << "the main window could not be loaded";
        return false;
    }
    m_window = qobject_cast<QQuickWindow*>(m_qml->rootObjects().constFirst());
    if (!m_window) return false;
    m_launcher = std::make_unique<DesktopLauncher>(
        DesktopLauncher::Services{*m_studio, *m_qml, m_library.get(), m_preview.get(), {}, {}});
    m_hud = std::make_unique<RecordingHUD>(RecordingHUD::Services{*m_studio, *m_qml, m_preview.get()});
    connect(m_studio.get(), &StudioModel::desktopLauncherRequested, m_launcher.get(), &DesktopLauncher::open);
    // The window is on screen with the studio: the quit rule and the updater may look at it.
    m_quit->setModel(m_studio.get());
    m_updater->canInstall = [quit = QPointer(m_quit.get())] { return !quit || quit->mayInstall(); };
    m_updater->start();
    return true;
}

void StudioApplication::activate() {
    if (m_hud && m_hud->isUp()) {
        m_hud->comeForward();
        return;
    }
    raiseWindow();
}

void StudioApplication::raiseWindow() {
    if (!m_window) return;
    if (m_window->windowStates() & Qt::WindowMinimized) m_window->setWindowStates(Qt::WindowNoState);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

}  // namespace tessary

#include "moc_StudioApplication.cpp"
