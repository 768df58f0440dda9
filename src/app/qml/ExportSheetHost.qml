import QtQuick
import Tessary.Ui.Editor

// The export sheet over the main window while the studio asks for it.
Item {
    ExportSheet {
        sheet: appExportSheet
        visible: true
    }
}
