#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace tessary {

class AppUpdater;
class CaptureEngine;
class DesktopLauncher;
class Library;
class LiveEditorHost;
class ExportSheetModel;
class LiveStudioEngine;
class MainWindowModel;
class PresetStore;
class PreviewSource;
class QuitController;
class RecordingHUD;
class ScreenSaverInhibitor;
class Settings;
class StudioModel;
class StudioPage;
class StudioScheduler;
class LibraryHost;

// The application: the settings migration, the one studio with its capture, library and
// presets, the updater, the quit rules and the main window "main". Built once by main() after
// the single-instance check; everything lives until the process ends.
//
// GUI thread only.
class StudioApplication : public QObject {
    Q_OBJECT
public:
    explicit StudioApplication(Settings& settings, QObject* parent = nullptr);
    ~StudioApplication() override;

    // Everything main() does between the Qt application object and its event loop: the
    // process's names, icon and style, the settings carried over from the former product once,
    // and the started application over `settings` (main() passes the standard ones). Null
    // (logged) when the window cannot be loaded. The tests that drive the whole application
    // start it through here as well.
    static std::unique_ptr<StudioApplication> launch(Settings& settings);

    // Builds the studio and shows the main window. False (logged) when the window's QML cannot
    // be loaded.
    bool start();

    QQuickWindow* window() const { return m_window; }
    Settings& settings() { return m_settings; }
    StudioModel& studio() { return *m_studio; }
    QuitController& quitController() { return *m_quit; }

    // Brings the main window to the front.
    void raiseWindow();
    // A second start asked for this one: the main window comes to the front, or while a take
    // runs (the main window stepped aside, and would be recorded) the take's controls do.
    void activate();

    // The version and build this application reports: its app-info.json when installed, else
    // the version it was built as.
    static QString versionText();

private:
    Settings& m_settings;
    std::unique_ptr<StudioScheduler> m_scheduler;
    std::unique_ptr<CaptureEngine> m_capture;
    std::unique_ptr<LiveStudioEngine> m_engine;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<PresetStore> m_presets;
    std::unique_ptr<LiveEditorHost> m_editor;             // before the studio, which holds it
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;  // likewise
    std::unique_ptr<StudioModel> m_studio;
    std::unique_ptr<StudioPage> m_studioPage;
    std::unique_ptr<PreviewSource> m_preview;
    std::unique_ptr<LibraryHost> m_libraryHost;
    std::unique_ptr<AppUpdater> m_updater;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<MainWindowModel> m_windowModel;
    std::unique_ptr<ExportSheetModel> m_exportSheet;
    // Last: its views go first, while everything they show still lives.
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    // Desktop mode's floating panels and the recording HUD; made over the window's QML engine.
    std::unique_ptr<DesktopLauncher> m_launcher;
    std::unique_ptr<RecordingHUD> m_hud;
    QQuickWindow* m_window = nullptr;
};

}  // namespace tessary
