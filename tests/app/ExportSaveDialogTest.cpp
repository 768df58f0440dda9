// The export's save dialog driven from the keyboard and by its Save button, as a person names
// the place: a typed folder opens and leaves the name field empty for the name that follows,
// and spaces at the ends of a name are not part of the file's name.
#include "app/ExportSaveDialog.h"

#include "support/EventWait.h"
#include "support/XInput.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tessary {
namespace {

enum class Confirm { returnKey, saveButton };

struct Step {
    QString typed;
    Confirm confirm;
};

QLineEdit* nameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Confirms what the name field holds: Return in the field, or a click on Save. A completion list
// that shows takes Return first and only closes, as it does for a person.
void confirm(QFileDialog* dialog, Confirm how) {
    QLineEdit* field = nameField(dialog);
    ASSERT_TRUE(field);
    if (how == Confirm::saveButton) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(buttons);
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        ASSERT_TRUE(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        return;
    }
    if (QCompleter* completer = field->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST(ExportSaveDialog, ATypedFolderOpensWithAnEmptyNameAndTheNameTypedNextIsSavedThere) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString start = root.filePath(QStringLiteral("Recordings"));
    ASSERT_TRUE(QDir().mkpath(start + "/Exports/Inner"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Elsewhere"))));
    const struct {
        const char* name;
        std::vector<Step> steps;  // each but the last names a folder
        QString written;
    } cases[] = {
        {"a folder by Return, a name by Return",
         {{"Exports", Confirm::returnKey}, {"Deep1", Confirm::returnKey}},
         start + "/Exports/Deep1.mp4"},
        {"a folder by Save, a name by Save",
         {{"Exports", Confirm::saveButton}, {"Deep2", Confirm::saveButton}},
         start + "/Exports/Deep2.mp4"},
        {"two folders in turn by Return",
         {{"Exports", Confirm::returnKey}, {"Inner", Confirm::returnKey}, {"Deeper", Confirm::returnKey}},
         start + "/Exports/Inner/Deeper.mp4"},
        {"a folder beside by Return, then a path back",
         {{"../Elsewhere", Confirm::returnKey}, {"../Recordings/Exports/Back", Confirm::returnKey}},
         start + "/Exports/Back.mp4"},
        {"a name with spaces at its ends",
         {{"Exports", Confirm::returnKey}, {"  Spaced out  ", Confirm::returnKey}},
         start + "/Exports/Spaced out.mp4"},
        {"a name with a space before Save", {{"Trailing ", Confirm::saveButton}}, start + "/Trailing.mp4"},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++shot;
        auto* asking = new ExportSaveDialog(start + "/Take Edited.mp4", QStringLiteral("mp4"), QStringLiteral("MPEG-4 Movie"));
        // One that never answered (a failed case) goes with its dialog.
        struct Closer {
            QPointer<ExportSaveDialog> asking;
            ~Closer() { delete asking.data(); }
        } closer{asking};
        std::optional<QString> chosen;
        QObject::connect(asking, &ExportSaveDialog::chosen, [&](const QString& path) { chosen = path; });
        asking->show();
        QPointer<QFileDialog> dialog = asking->dialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(test::waitUntil(
            "the dialog to show", [&] { return dialog->isVisible(); }, 10000));
        QString folder = start;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            QLineEdit* field = nameField(dialog);
            ASSERT_TRUE(field);
            // A person types over what the field holds only when it holds something.
            if (i == 0) field->selectAll();
            QTest::keyClicks(field, step.typed);
            // Qt's dialog opens the folders of a typed path as their names end, leaving the rest;
            // anything the field held before would stand in front.
            ASSERT_TRUE(!field->text().isEmpty() && step.typed.endsWith(field->text()))
                << "the field holds " << field->text().toStdString();
            ASSERT_NO_FATAL_FAILURE(confirm(dialog, step.confirm));
            if (i + 1 == c.steps.size()) break;
            folder = QDir::cleanPath(QDir(folder).absoluteFilePath(step.typed));
            ASSERT_TRUE(test::waitUntil(
                "the typed folder to open", [&] { return dialog && QDir(dialog->directory()) == QDir(folder); }, 10000))
                << (dialog ? dialog->directory().absolutePath().toStdString() : "closed");
            EXPECT_TRUE(nameField(dialog)->text().isEmpty()) << "the field still holds " << field->text().toStdString();
            EXPECT_FALSE(chosen) << "a folder was taken as the answer";
            EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("ExportSaveDialog-%1-folder%2").arg(shot).arg(i)).isEmpty());
        }
        ASSERT_TRUE(test::waitUntil(
            "the dialog to answer", [&] { return chosen.has_value(); }, 10000));
        EXPECT_EQ(*chosen, c.written);
        EXPECT_FALSE(dialog && dialog->isVisible());
    }
}

}  // namespace
}  // namespace tessary
