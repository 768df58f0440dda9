/*
 * Keeps at most one QFileDialog at a time and relays its outcome as signals. open() builds, wires
 * and shows the dialog, then returns at once; the dialog deletes itself on closing, which empties
 * the guarded pointer that open(), close() and visible() test.
 */
#include "ui/chrome/FileChooser.h"

#include "ui/chrome/ChromeLog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace tessary {
namespace {

// The window of the first item among `object` and its parents.
QWindow* windowOf(QObject* object) {
    // Parents are walked because the chooser is no visual item itself and may sit inside other
    // plain objects.
    for (; object; object = object->parent())
        if (auto* item = qobject_cast<QQuickItem*>(object); item && item->window()) return item->window();
    return nullptr;
}

}  // namespace

FileChooser::FileChooser(QObject* parent) : QObject(parent) {}

// The dialog has no parent widget to free it, so one still open goes with the chooser; after a
// close the pointer is null and this does nothing.
FileChooser::~FileChooser() { delete m_dialog.data(); }

QString FileChooser::unavailableMessage() { return QStringLiteral("The file dialog could not be loaded on this system."); }

bool FileChooser::visible() const { return m_dialog && m_dialog->isVisible(); }

bool FileChooser::open() {
    // A second call brings the existing dialog forward, with the settings it was built with.
    if (m_dialog) {
        m_dialog->raise();
        return true;
    }
    // Widgets cannot be created under a plain QGuiApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCWarning(logUi) << "no file dialog without a QApplication";
        return false;
    }
    auto* dialog = new QFileDialog(nullptr, m_title, QDir::homePath());
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(objectName());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!m_nameFilters.isEmpty()) dialog->setNameFilters(m_nameFilters);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (QWindow* over = windowOf(parent())) {
        // Asking for the id forces the native window into being; before that windowHandle() may be
        // null and the dialog could not be tied to the view's window.
        dialog->winId();
        if (QWindow* own = dialog->windowHandle()) own->setTransientParent(over);
    }
    // filesSelected, which Qt's widget dialog and the desktop's choosers both send.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        // The list is replaced before accepted() goes out, so its handlers read the new choice.
        m_selected.clear();
        for (const QString& file : files) m_selected << QUrl::fromLocalFile(file);
        qCInfo(logUi) << "files chosen:" << files;
        emit selectedChanged();
        emit accepted();
    });
    connect(dialog, &QFileDialog::rejected, this, &FileChooser::rejected);
    connect(dialog, &QFileDialog::finished, this, &FileChooser::visibleChanged);
    // Also covers a dialog destroyed without finishing.
    connect(dialog, &QObject::destroyed, this, &FileChooser::visibleChanged);
    dialog->show();  // modal to the application, without a loop of its own
    emit visibleChanged();
    return true;
}

void FileChooser::close() {
    // Counts as a cancel, so views receive rejected().
    if (m_dialog) m_dialog->reject();
}

}  // namespace tessary

#include "moc_FileChooser.cpp"
