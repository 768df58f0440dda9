#pragma once

// The application's QML modules, compiled into the executable. Included once by every program
// that starts the application (main() and the end-to-end tests), so they load the same views.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)
