#include "ui/chrome/FileDialogs.h"

#include "ui/chrome/ChromeLog.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace tessary {

QString FileDialogs::unavailableMessage() { return QStringLiteral("The file dialog could not be loaded on this system."); }

bool FileDialogs::open(QObject* dialog) {
    QQmlEngine* engine = dialog ? qmlEngine(dialog) : nullptr;
    if (!engine) return false;
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    const bool native = theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
    if (!native && !m_loads) {
        // The dialog Qt builds where there is no native one, compiled as Qt compiles it on open:
        // by its file, which the engine's selectors turn into the current style's. (By its type
        // name the module's last listed style would be taken, whatever the application's is.)
        // The import first loads the module, whose plugin holds that file.
        QQmlComponent module(engine);
        module.setData("import QtQuick.Dialogs.quickimpl\nimport QtQml\nQtObject {}\n", QUrl());
        QQmlComponent component(
            engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
        m_loads = !module.isError() && component.isReady();
        if (!*m_loads)
            qCCritical(logUi) << "the file dialog does not load:" << module.errorString() << component.errorString();
    }
    if (!native && !*m_loads) return false;
    return QMetaObject::invokeMethod(dialog, "open");
}

}  // namespace tessary

#include "moc_FileDialogs.cpp"
