import QtQuick
import Tessary.Ui.Library

// The library page in the main window, made over the application's library host; the window
// makes it anew each time it turns to the library.
LibraryView {
    host: appLibraryHost
}
