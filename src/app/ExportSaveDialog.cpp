#include "app/ExportSaveDialog.h"

#include "app/AppLog.h"
#include "app/ExportTarget.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace tessary {
namespace {

// Puts `widget`'s window over `over`, so it stays in front of it and is modal to it.
void placeOver(QWidget* widget, QWindow* over) {
    if (!over) return;
    widget->winId();
    if (QWindow* own = widget->windowHandle()) own->setTransientParent(over);
}

}  // namespace

ExportSaveDialog::ExportSaveDialog(QString proposedPath, QString extension, QString typeName, QWindow* over)
    : m_start(std::move(proposedPath)), m_extension(std::move(extension)), m_typeName(std::move(typeName)), m_over(over) {}

ExportSaveDialog::~ExportSaveDialog() {
    if (m_name) m_name->removeEventFilter(this);
    delete m_dialog.data();
}

void ExportSaveDialog::show() {
    if (m_name) m_name->removeEventFilter(this);
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Export"));
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("exportSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The question is asked here, on the path the export really writes (with its extension).
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(m_typeName, m_extension));
    const QFileInfo start(m_start);
    dialog->setDirectory(start.absolutePath());
    dialog->selectFile(start.fileName());
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    dialog->setWindowModality(Qt::ApplicationModal);
    placeOver(dialog, m_over);
    connect(dialog, &QFileDialog::fileSelected, this, &ExportSaveDialog::answered);
    connect(dialog, &QFileDialog::rejected, this, [this] { finish(QString()); });
    // Shown, not exec()uted: modal to the application while its own event loop runs on.
    dialog->show();
    // Qt's widget dialog (none of the desktop's choosers has these widgets): Save takes the name
    // here, where every answer gets the same rules and every refusal its words.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        disconnect(buttons, &QDialogButtonBox::accepted, dialog, nullptr);
        connect(buttons, &QDialogButtonBox::accepted, this, &ExportSaveDialog::takeTyped);
    }
    m_name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (m_name) {
        // Return takes the name as Save does. Qt's dialog would accept it by its own route, which
        // opens a typed folder but leaves its name in the field (the next name typed would be
        // appended to it). The completion list hands its Return to the field past any filter,
        // so the field's own signal is taken over as well as its key.
        disconnect(m_name, &QLineEdit::returnPressed, nullptr, nullptr);
        connect(m_name, &QLineEdit::returnPressed, this, &ExportSaveDialog::takeTyped);
        m_name->installEventFilter(this);
    }
}

bool ExportSaveDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the name field takes the name as Save does, also a name Qt's widget dialog turns
    // its Save button off for (one too long for its folder), so that refusal too is told in
    // words; taken here, it goes no further (to the dialog's default button). While the
    // completion list shows, Return is the list's.
    if (event->type() == QEvent::KeyPress && m_dialog && watched == m_name) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QCompleter* completer = m_name->completer();
        const bool listShown = completer && completer->popup() && completer->popup()->isVisible();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !listShown) {
            takeTyped();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ExportSaveDialog::takeTyped() {
    if (!m_dialog || !m_dialog->isVisible()) return;  // answered already
    QLineEdit* field = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = field ? field->text() : QString();
    const QString folder = m_dialog->directory().absolutePath();
    qCInfo(logApp) << "save dialog answer" << typed << "in" << folder;
    if (typed.trimmed().isEmpty()) return;
    // The field's text is the answer, taken in the folder shown: the list's selection may be left
    // from the folder before or from names matched while typing, and is no answer.
    // A folder's name opens that folder, as Qt's dialog does, with the field empty, nothing
    // selected and no completions shown, so that the name typed next is not added to the folder's.
    if (const auto named = ExportTarget::path(typed, folder, QString(), QDir::homePath());
        named && !named->isEmpty() && QFileInfo(*named).isDir()) {
        m_dialog->setDirectory(*named);
        field->clear();
        // The completion list of the folder's name would stay over the new folder's list.
        if (QCompleter* completer = field->completer(); completer && completer->popup()) completer->popup()->hide();
        for (auto* list : m_dialog->findChildren<QAbstractItemView*>())
            if (list->selectionModel()) list->selectionModel()->clearSelection();
        return;
    }
    // Any other name is taken as it is: Qt's own acceptance refuses some names without a word.
    QFileDialog* dialog = m_dialog;
    dialog->disconnect(this);
    if (m_name) m_name->removeEventFilter(this);
    answered(typed);
    dialog->hide();
    dialog->deleteLater();
}

void ExportSaveDialog::answered(const QString& answer) {
    const QString folder = m_dialog ? m_dialog->directory().absolutePath() : QFileInfo(m_start).absolutePath();
    const auto path = ExportTarget::path(answer, folder, m_extension, QDir::homePath());
    if (!path || path->isEmpty()) {
        finish(QString());
        return;
    }
    const QFileInfo target(*path);
    if (target.exists() && !target.isDir()) {
        // The dialog comes back on the name as typed, in the folder it names.
        const auto typed = ExportTarget::path(answer, folder, QString(), QDir::homePath());
        m_start = typed && !typed->isEmpty() ? *typed : *path;
        askToReplace(*path);
        return;
    }
    finish(*path);
}

void ExportSaveDialog::askToReplace(const QString& path) {
    const QFileInfo target(path);
    auto* question = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Export"),
        QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(target.fileName()),
        QMessageBox::Yes | QMessageBox::No);
    question->setObjectName(QStringLiteral("exportReplaceQuestion"));
    question->setInformativeText(QStringLiteral("A file with the same name already exists in \u201c%1\u201d. "
                                                "Replacing it will overwrite its contents.")
                                     .arg(target.dir().dirName()));
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::ApplicationModal);
    placeOver(question, m_over);
    // Answered by its buttons, Return (No) or Esc (No); No shows the dialog again, on the same
    // folder and name.
    connect(question, &QMessageBox::buttonClicked, this, [this, question, path](QAbstractButton* button) {
        if (question->standardButton(button) == QMessageBox::Yes) finish(path);
        else show();
    });
    question->show();
}

void ExportSaveDialog::finish(const QString& path) {
    if (m_done) return;
    m_done = true;
    emit chosen(path);
    deleteLater();
}

}  // namespace tessary

#include "moc_ExportSaveDialog.cpp"
