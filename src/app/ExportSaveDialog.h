#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QFileDialog;
class QLineEdit;
class QWindow;

namespace tessary {

// The save dialog of a file export. A plain QFileDialog (Qt shows the desktop's own chooser, the
// platform theme's or the portal's, only for QFileDialog itself, never for a subclass): where
// the desktop offers one it shows; elsewhere Qt's widget dialog, which takes typed absolute,
// relative and "~/" paths and folder browsing as a desktop dialog does. Whatever the route, the
// answer goes through ExportTarget's rules, and a file already at the final path (after the
// format's extension is added) is replaced only when the person says Yes; No brings the dialog
// back on the same folder and name. Nothing here blocks: the answer comes by `chosen`, once.
//
// GUI thread only; needs a QApplication. Deletes itself once it has answered.
class ExportSaveDialog : public QObject {
    Q_OBJECT

public:
    // `proposedPath`: the file the dialog starts on (its folder and name); `extension`: the
    // format's, without the dot; `typeName`: the format's file type as the filter shows it;
    // `over`: the window the dialogs belong to.
    ExportSaveDialog(QString proposedPath, QString extension, QString typeName, QWindow* over = nullptr);
    ~ExportSaveDialog() override;

    void show();
    // The file dialog while it is shown.
    QFileDialog* dialog() const { return m_dialog; }

signals:
    // The path to write, or an empty one when the person cancelled.
    void chosen(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeTyped();
    void answered(const QString& answer);
    void askToReplace(const QString& path);
    void finish(const QString& path);

    QString m_start;  // the folder and name the next dialog starts on
    QString m_extension;
    QString m_typeName;
    QPointer<QWindow> m_over;
    QPointer<QFileDialog> m_dialog;
    QPointer<QLineEdit> m_name;  // the name field of Qt's widget dialog; none in a desktop's chooser
    bool m_done = false;
};

}  // namespace tessary
