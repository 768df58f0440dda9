// Brimvo Studio: one instance per user; a second start brings the running window to the front.
#include "app/QmlModules.h"
#include "app/SingleInstance.h"
#include "app/StudioApplication.h"
#include "platform/core/AllocatorTuning.h"
#include "platform/devices/DisplaySession.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QGuiApplication>

int main(int argc, char** argv) {
    tessary::mapLargeBuffersApart();  // before any thread allocates
    // On a Wayland session the windows run through XWayland where it is there: the panels, the
    // heads-up display and the bubbles place themselves on screen, which Wayland does not let a
    // client do. A session without XWayland gets Qt's own Wayland platform instead of no window
    // at all. The screen itself is captured through the desktop portal.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && tessary::currentDisplaySession() == tessary::DisplaySession::wayland)
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // A widget application for its file dialogs: QFileDialog shows the desktop's own chooser
    // where there is one, and otherwise Qt's widget dialog, which takes typed paths of every kind.
    // The windows themselves stay Qt Quick.
    QApplication app(argc, argv);
    // Natively on Wayland, a window closed while the threaded render loop draws it can take its
    // EGL surface from under that thread: the windows draw on the GUI thread there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");

    tessary::SingleInstance instance(QStringLiteral("brimvo-studio"));
    if (!instance.claim()) return 0;

    const std::unique_ptr<tessary::StudioApplication> application = tessary::StudioApplication::launch(
        tessary::Settings::standard());
    if (!application) return 1;
    QObject::connect(&instance, &tessary::SingleInstance::raiseRequested, application.get(),
                     &tessary::StudioApplication::activate);
    const int code = QGuiApplication::exec();
    (void)application->settings().sync();  // a failure is logged by the settings store and tried again on the next change
    return code;
}
