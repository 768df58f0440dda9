// Brimvo Studio: one instance per user; a second start brings the running window to the front.
#include "app/SettingsMigration.h"
#include "app/SingleInstance.h"
#include "app/StudioApplication.h"
#include "platform/core/AllocatorTuning.h"
#include "platform/devices/DisplaySession.h"
#include "platform/settings/Settings.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)

int main(int argc, char** argv) {
    tessary::mapLargeBuffersApart();  // before any thread allocates
    // On a Wayland session the windows run through XWayland: the panels, the heads-up display
    // and the bubbles place themselves on screen, which Wayland does not let a client do.
    // The screen itself is captured through the desktop portal.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        tessary::currentDisplaySession() == tessary::DisplaySession::wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brimvo Studio"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brimvo Studio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brimvo-studio"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Tessary/App/icons/brimvo-studio.svg")));
    // Fusion takes the window's fixed dark palette whatever the desktop's theme says.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    tessary::SingleInstance instance(QStringLiteral("brimvo-studio"));
    if (!instance.claim()) return 0;

    // Before anything reads a setting.
    tessary::Settings& settings = tessary::Settings::standard();
    tessary::SettingsMigration::run(settings, tessary::SettingsMigration::formerFilePath());

    tessary::StudioApplication application(settings);
    QObject::connect(&instance, &tessary::SingleInstance::raiseRequested, &application,
                     &tessary::StudioApplication::raiseWindow);
    if (!application.start()) return 1;
    const int code = QGuiApplication::exec();
    (void)settings.sync();  // a failure is logged by the settings store and tried again on the next change
    return code;
}
