#include "ui/chrome/FileDialogs.h"

#include "ui/chrome/ChromeLog.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace tessary {

QString FileDialogs::unavailableMessage() {
    return QStringLiteral("The file dialog could not be loaded on this system.");
}

bool FileDialogs::open(QObject* dialog) {
    QQmlEngine* engine = dialog ? qmlEngine(dialog) : nullptr;
    if (!engine) return false;
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    const bool native = theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
    if (!native && !m_loads) {
        // The dialog Qt builds where there is no native one, compiled as Qt compiles it on open.
        QQmlComponent component(engine);
        component.setData("import QtQuick.Dialogs.quickimpl\nFileDialog {}\n", QUrl());
        m_loads = !component.isError();
        if (!*m_loads) qCCritical(logUi) << "the file dialog does not load:" << component.errorString();
    }
    if (!native && !*m_loads) return false;
    return QMetaObject::invokeMethod(dialog, "open");
}

} // namespace tessary
