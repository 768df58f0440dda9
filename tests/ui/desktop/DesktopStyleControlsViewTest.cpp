// The desktop style controls as a host shows them: the camera controls and the background and
// frame controls over a style, each change reported as a whole new style that the page passes
// back, as the inspectors do.
#include "support/Screenshot.h"
#include "support/XInput.h"
#include "ui/QuickPage.h"

#include "layout/Wallpapers.h"

#include "ui/desktop/DesktopStyleRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessary::test {
namespace {

constexpr auto kDesktopStyleControlsPage = R"(
import QtQuick
import Tessary.Ui.Desktop
Rectangle {
    id: page
    color: "#1C1C1E"
    property var style: initialStyle
    property var lastStyle: null
    property bool lastEditing: true
    property int reports: 0
    function take(s, editing) { page.style = s; page.lastStyle = s; page.lastEditing = editing; page.reports += 1 }
    Row {
        x: 10; y: 10; spacing: 20
        DesktopBubbleControls { objectName: "bubbleControls"; width: 330; style: page.style; onChanged: (s, e) => page.take(s, e) }
        DesktopBackgroundControls {
            id: background
            objectName: "backgroundControls"; width: 330; style: page.style
            onChanged: (s, e) => page.take(s, e)
            onCollectionChosen: (c) => background.collection = c
        }
    }
}
)";

class DesktopStyleControlsView : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        quick.context()->setContextProperty(QStringLiteral("initialStyle"), DesktopStyleRules::toMap(DesktopStyle{}));
        ASSERT_EQ(quick.show(kDesktopStyleControlsPage, {720, 1400}), "");
    }
    QVariantMap last() { return quick.root()->property("lastStyle").toMap(); }
    int reports() { return quick.root()->property("reports").toInt(); }
    QuickPage quick;
};

TEST_F(DesktopStyleControlsView, ReportsEachChoiceAsAWholeStyle) {
    // A layout tile: one report, final, with the new layout and every other field kept.
    quick.click(quick.find("layout_split"));
    ASSERT_EQ(reports(), 1);
    EXPECT_FALSE(quick.root()->property("lastEditing").toBool());
    auto style = DesktopStyleRules::fromMap(last());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->cameraLayout, CameraLayout::split);
    DesktopStyle expected;
    expected.cameraLayout = CameraLayout::split;
    EXPECT_EQ(*style, expected);
    // The split options show; their "Fill" line follows the choice.
    ASSERT_TRUE(waitFor([&] { return quick.find("fill_Padded")->isVisible(); }));
    quick.click(quick.find("fill_Padded"));
    EXPECT_EQ(quick.find("fillLine")->property("text").toString(), QStringLiteral("Both halves sit on the wallpaper."));

    // Background kind Color hides the blur slider; a gradient tile sets only the preset.
    quick.click(quick.find("kind_color"));
    EXPECT_EQ(last().value("backgroundKind").toString(), QStringLiteral("color"));
    EXPECT_FALSE(quick.find("blur")->isVisible());
    quick.click(quick.find("kind_gradient"));
    quick.click(quick.find("gradient_ocean"));
    EXPECT_EQ(last().value("background").toString(), QStringLiteral("ocean"));
    EXPECT_EQ(last().value("backgroundKind").toString(), QStringLiteral("gradient"));

    // A corner tile and the inset tiles of the frame.
    quick.click(quick.find("corner_26"));
    EXPECT_DOUBLE_EQ(last().value("cornerRadius").toDouble(), 26);
    quick.click(quick.find("insetInset"));
    EXPECT_TRUE(last().value("inset").toBool());

    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("DesktopStyleControls")).isEmpty());
}

// The four background kinds stand inside the section with their titles whole, in a wide column
// and in one as narrow as the editor's inspector.
TEST_F(DesktopStyleControlsView, TheBackgroundKindsFitTheColumn) {
    QQuickItem* controls = quick.find("backgroundControls");
    ASSERT_TRUE(controls);
    for (const double width : {330.0, 250.0}) {
        controls->setWidth(width);
        QQuickTest::qWaitForPolish(&quick.view(), 5000);
        const QRectF section = controls->mapRectToScene(QRectF(0, 0, controls->width(), controls->height()));
        for (const char* name : {"kind_wallpaper", "kind_gradient", "kind_color", "kind_image"}) {
            QQuickItem* tile = quick.find(name);
            ASSERT_TRUE(tile && !tile->childItems().isEmpty()) << name;
            const QRectF place = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
            EXPECT_LE(place.right(), section.right() - 10) << name << " runs past the section at " << width;
            EXPECT_LE(tile->childItems().first()->implicitWidth(), tile->width()) << name << " is cut at " << width;
        }
        EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("DesktopBackgroundKinds-%1").arg(int(width))).isEmpty());
    }
}

// The chosen background picture shows above its buttons; a pipe named as the picture (an edit
// may name anything) shows none, and is never opened for reading, which would wait for ever.
TEST_F(DesktopStyleControlsView, TheChosenPictureShowsAndAPipeShowsNone) {
    QTemporaryDir dir;
    const QString beach = dir.filePath("beach.png");
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(beach));
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto choose = [&](const QString& path) {
        DesktopStyle style;
        style.backgroundKind = BackgroundKind::image;
        style.imagePath = path.toStdString();
        quick.root()->setProperty("style", DesktopStyleRules::toMap(style));
    };
    choose(beach);
    ASSERT_TRUE(waitFor([&] { return quick.find("backgroundPicture") && quick.find("backgroundPicture")->isVisible(); }));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("DesktopBackgroundControls-picture")).isEmpty());
    choose(pipe);
    ASSERT_TRUE(waitFor([&] { return !quick.find("backgroundPicture")->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return quick.find("backgroundPicture")->property("status").toInt() == 3; }))
        << "the pipe's picture never finished as an error";
    EXPECT_TRUE(quick.find("chooseImage")->isVisible());
}

// The picture of the "image" background and the pictures added to "mine" are chosen in the file
// dialog as a person browses: double-clicks through the X server into a folder, then on a
// picture (two, with Ctrl, for "Add Pictures…").
class DesktopPictureDialogView : public DesktopStyleControlsView {};

TEST_F(DesktopPictureDialogView, APictureFoundByBrowsingIntoFoldersIsChosen) {
    if (!xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    const QString folder = QDir::home().filePath("Pictures/Holiday 2.0");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QDir(folder).filePath("beach.png")));
    ASSERT_TRUE(picture.save(QDir(folder).filePath("dunes.png")));

    // The file dialog's list, once the dialog holds the keyboard.
    const auto dialogList = [](QFileDialog*& dialog) -> QAbstractItemView* {
        dialog = nullptr;
        if (!waitFor([&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isActiveWindow();
            }))
            return nullptr;
        for (const char* name : {"listView", "treeView"})
            if (auto* v = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name)); v && v->isVisible()) return v;
        return nullptr;
    };
    // Clicks the entry `name` of the list through the X server: `clicks` times, with `keys` held.
    const auto clickEntry = [](QAbstractItemView* view, const QString& name, int clicks, const QString& keys = {}) {
        // The list sorts itself again as the folder's entries arrive: the place is taken once the
        // entry shows there.
        QPoint at;
        const bool listed = waitFor([&] {
            // Folders first, then by name: the list sorts itself again once the folder is read.
            const QModelIndex root = view->rootIndex();
            for (int row = 1; row < view->model()->rowCount(root); ++row) {
                const auto key = [&](int r) {
                    const QModelIndex i = view->model()->index(r, 0, root);
                    return std::pair(!QFileInfo(i.data(QFileSystemModel::FilePathRole).toString()).isDir(),
                                     i.data().toString().toLower());
                };
                if (key(row) < key(row - 1)) return false;
            }
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QModelIndex i = view->model()->index(row, 0, view->rootIndex());
                if (i.data().toString() != name) continue;
                view->scrollTo(i);
                const QPoint local = view->visualRect(i).center();
                at = view->viewport()->mapToGlobal(local);
                return view->indexAt(local) == i;
            }
            return false;
        });
        if (!listed) return false;
        if (!xMove(at)) return false;
        if (!keys.isEmpty() && !xdotool({"keydown", keys})) return false;
        const bool clicked = xdotool({"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
        if (!keys.isEmpty()) xdotool({"keyup", keys});
        return clicked;
    };

    quick.click(quick.find("kind_image"));
    ASSERT_TRUE(waitFor([&] { return quick.find("chooseImage") && quick.find("chooseImage")->isVisible(); }));
    quick.click(quick.find("chooseImage"));
    QFileDialog* dialog = nullptr;
    QAbstractItemView* list = dialogList(dialog);
    ASSERT_TRUE(list) << "the file dialog did not open";
    ASSERT_TRUE(clickEntry(list, "Pictures", 2));
    ASSERT_TRUE(clickEntry(list, "Holiday 2.0", 2));
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    EXPECT_FALSE(saveScreenScreenshot("DesktopPictureDialog-image").isEmpty());
    ASSERT_TRUE(clickEntry(list, "beach.png", 2));
    ASSERT_TRUE(waitFor([&] { return last().value("imagePath").toString() == QDir(folder).filePath("beach.png"); }))
        << last().value("imagePath").toString().toStdString();
    EXPECT_EQ(last().value("backgroundKind").toString(), "image");
    EXPECT_TRUE(waitFor([] { return !QApplication::activeModalWidget(); }));

    // Two pictures added to "mine" at once: both land in the user's wallpapers.
    quick.click(quick.find("kind_wallpaper"));
    ASSERT_TRUE(waitFor([&] { return quick.find("collection_mine") != nullptr; }));
    quick.click(quick.find("collection_mine"));
    ASSERT_TRUE(waitFor([&] { return quick.find("addPictures") && quick.find("addPictures")->isVisible(); }));
    quick.click(quick.find("addPictures"));
    list = dialogList(dialog);
    ASSERT_TRUE(list) << "the file dialog did not open";
    ASSERT_TRUE(clickEntry(list, "Pictures", 2));
    ASSERT_TRUE(clickEntry(list, "Holiday 2.0", 2));
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    ASSERT_TRUE(clickEntry(list, "beach.png", 1));
    ASSERT_TRUE(clickEntry(list, "dunes.png", 1, "ctrl"));
    EXPECT_FALSE(saveScreenScreenshot("DesktopPictureDialog-add").isEmpty());
    ASSERT_TRUE(xKey("Return"));
    EXPECT_TRUE(waitFor([] { return Wallpapers::mine().size() == 2; })) << Wallpapers::mine().size();
    EXPECT_EQ(last().value("backgroundKind").toString(), "wallpaper");
}

}  // namespace
}  // namespace tessary::test
