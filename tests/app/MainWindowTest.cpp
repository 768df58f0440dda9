// The main window as a person uses it: the real window QML over a studio on the fake engine
// and a manual clock, driven by clicks and keys on the test display.
#include "MainWindowFixture.h"

#include "support/EventWait.h"
#include "support/Screenshot.h"
#include "ui/chrome/SymbolIcon.h"
#include "ui/studio/StudioPage.h"

#include <QSGRendererInterface>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;

// Stand-ins for the pages and the inspector, which are views of their own: a coloured panel
// naming itself, so the screenshot shows where each sits.
QByteArray standIn(const char* name, const char* colour) {
    return QByteArray("import QtQuick\nRectangle { objectName: \"") + name + "\"; color: \"" + colour +
           "\"; Text { anchors.centerIn: parent; color: \"#8e8e93\"; font.pixelSize: 18; text: \"" + name + "\" } }\n";
}

class MainWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (IsSkipped()) return;
        for (auto [name, colour] : {std::pair{"library", "#1a1a1c"}, {"studio", "#141416"}, {"studioInspector", "#1e1e21"}})
            standInPage(QString::fromLatin1(name), standIn(name, colour));
        views.urls[QStringLiteral("presets")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/PresetBarHost.qml"));
    }

    QQuickWindow& open() {
        return MainWindowFixture::open([this](StudioModel& m, QQmlContext& context) {
            shell->checkUpdates = [this](auto report) { updater->checkNow(std::move(report)); };
            studioPage = std::make_unique<StudioPage>();
            studioPage->setStudio(&m);
            context.setContextProperty(QStringLiteral("appStudioPage"), studioPage.get());
        });
    }
    QString text(QQuickWindow& w, const char* name) {
        QQuickItem* i = item(w, name);
        return i ? i->property("text").toString() : QString();
    }
    QString pageName(QQuickWindow& w) {
        auto* loader = item(w, "page");
        auto* page = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
        return page ? page->objectName() : QString();
    }

    std::unique_ptr<StudioPage> studioPage;
};

TEST_F(MainWindowTest, AtItsLeastSizeItFitsHalfAWideScreenAndTheToolbarKeepsApart) {
    QQuickWindow& w = open();
    // A tiling compositor's half of a 1920-wide screen, with its borders.
    EXPECT_LE(w.minimumWidth(), 956);
    click(w, "tab_dual");
    ASSERT_EQ(pageName(w), "studio");
    w.resize(w.minimumSize());
    ASSERT_TRUE(test::waitUntil([&] { return w.width() == w.minimumWidth(); })) << "the window at its least width";
    QTest::qWait(200);
    const auto sceneRect = [&](const char* name) {
        QQuickItem* i = item(w, name);
        return i && i->isVisible() ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
    };
    // Leading title, centred tabs and format, trailing presets and buttons: side by side, none
    // over another, all inside the window.
    const double titleRight = std::max(sceneRect("windowTitle").right(), sceneRect("windowSubtitle").right());
    const QRectF tabs = sceneRect("modeTabs");
    const QRectF format = sceneRect("formatPicker");
    ASSERT_FALSE(tabs.isEmpty());
    EXPECT_LT(titleRight, tabs.left());
    double trailingLeft = w.width();
    for (const char* name : {"exportButton", "presetBarSlot", "inspectorButton"})
        if (const QRectF r = sceneRect(name); !r.isEmpty()) trailingLeft = std::min(trailingLeft, r.left());
    EXPECT_LT(std::max(tabs.right(), format.right()), trailingLeft);
    EXPECT_GE(tabs.left(), 0);
    EXPECT_LE(trailingLeft, w.width());
    EXPECT_TRUE(item(w, "inspector")->isVisible());
    EXPECT_GT(item(w, "page")->width(), 0);
    EXPECT_FALSE(test::saveScreenshot(w, QStringLiteral("MainWindow-least-width")).isEmpty());
}

TEST_F(MainWindowTest, OpensAtItsDefaultSizeOnTheLibraryAndTheTabsMoveTheStudio) {
    QQuickWindow& w = open();
    EXPECT_EQ(w.size(), QSize(1380, 900));
    EXPECT_EQ(w.minimumSize(), QSize(900, 720));
    EXPECT_EQ(w.title(), "Brimvo Studio");
    EXPECT_EQ(pageName(w), "library");
    EXPECT_EQ(text(w, "windowSubtitle"), "My Recordings");
    EXPECT_FALSE(item(w, "inspector")->isVisible());
    EXPECT_FALSE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(item(w, "modeTabs")->property("selection").toString(), "library");

    click(w, "tab_camera");
    EXPECT_EQ(model->captureModeName(), "camera");
    EXPECT_EQ(pageName(w), "studio");
    EXPECT_TRUE(item(w, "inspector")->isVisible());
    EXPECT_EQ(item(w, "inspector")->width(), 370);
    EXPECT_TRUE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(text(w, "windowSubtitle"), "Camera Only");
    ASSERT_TRUE(item(w, "presetBarSlot")->isVisible()) << "the studio page offers the recording presets";
    EXPECT_TRUE(item(w, "presetBar"));

    click(w, "format_landscape");
    EXPECT_EQ(model->canvasFormatName(), "landscape");
    EXPECT_EQ(text(w, "windowSubtitle"), QString::fromUtf8("Camera Only \u00b7 16:9"));

    click(w, "tab_dual");
    EXPECT_EQ(model->captureModeName(), "dual");
    EXPECT_FALSE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(text(w, "windowSubtitle"), "Dual Screen");

    // The inspector button hides the column; the library page has none and leaves the wish alone.
    click(w, "inspectorButton");
    EXPECT_FALSE(item(w, "inspector")->isVisible());
    EXPECT_EQ(settings->boolValue("showInspector"), false);
    click(w, "inspectorButton");
    click(w, "tab_library");
    EXPECT_EQ(pageName(w), "library");
    EXPECT_FALSE(item(w, "presetBarSlot")->isVisible());
    EXPECT_EQ(model->captureModeName(), "dual");  // the mode stays as it was
    shell->setInspectorPresented(false);
    EXPECT_TRUE(shell->showInspector());
    click(w, "tab_dual");
    EXPECT_TRUE(item(w, "inspector")->isVisible());
}

// Every icon of the toolbar is drawn in its colour where it stands, on the scene graph the test
// runs on (also QT_QUICK_BACKEND=software, which runs no shaders): the pixels it adds to the
// window, seen with and without it, are of its colour.
TEST_F(MainWindowTest, EveryToolbarIconIsDrawnInItsColourWhereItStands) {
    QQuickWindow& w = open();
    click(w, "tab_camera");  // the studio: the mode tabs, the format picker and the inspector button
    QList<SymbolIcon*> icons;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* from) {
        if (!from->isVisible()) return;
        if (auto* icon = qobject_cast<SymbolIcon*>(from)) icons << icon;
        for (QQuickItem* child : from->childItems()) collect(child);
    };
    collect(w.contentItem());
    ASSERT_GE(icons.size(), 7) << "the tabs, the format picker and the inspector button show icons";
    const bool software = w.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    EXPECT_FALSE(
        test::saveScreenshot(w, software ? QStringLiteral("MainWindow-icons-software") : QStringLiteral("MainWindow-icons"))
            .isEmpty());
    const qreal dpr = w.devicePixelRatio();
    for (SymbolIcon* icon : icons) {
        SCOPED_TRACE(icon->symbol().toStdString());
        const QRect area = QRectF(icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).topLeft() * dpr,
                                  icon->size() * dpr)
                               .toAlignedRect();
        const QImage with = w.grabWindow().copy(area).convertToFormat(QImage::Format_RGB32);
        icon->setOpacity(0);  // hidden in place: its row keeps its room
        const QImage without = w.grabWindow().copy(area).convertToFormat(QImage::Format_RGB32);
        icon->setOpacity(1);
        ASSERT_FALSE(with.isNull());
        // A pixel of the icon is one it brought at least half way to its colour.
        const QColor colour = icon->color();
        const auto distance = [&](QRgb p) {
            return std::abs(qRed(p) - colour.red()) + std::abs(qGreen(p) - colour.green()) +
                   std::abs(qBlue(p) - colour.blue());
        };
        int inColour = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                inColour += distance(with.pixel(x, y)) * 2 < distance(without.pixel(x, y));
        // (The thinnest, the presets' 9-pixel chevron, brings a few of its 81 pixels there.)
        EXPECT_GE(inColour, std::max(2, with.width() * with.height() / 40))
            << "of " << with.width() * with.height() << " pixels, " << inColour << " drawn in "
            << colour.name().toStdString();
    }
}

TEST_F(MainWindowTest, DuringACountdownTheTabsAreDimmedAndDeafAndTheMenuShortcutStopsIt) {
    QQuickWindow& w = open();
    click(w, "tab_dual");
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->recordingState().phase == Phase::countdown; }, tessary::test::scaled(30000)));
    EXPECT_EQ(text(w, "windowSubtitle"), QString::fromUtf8("Get ready\u2026"));
    EXPECT_EQ(item(w, "modeTabs")->opacity(), 0.5);
    EXPECT_EQ(shell->recordTitle(), "Stop Recording");
    click(w, "tab_camera");
    EXPECT_EQ(model->captureModeName(), "dual");
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowCountdown").isEmpty());

    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);  // cancels the countdown
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->recordingState().isIdle(); }, tessary::test::scaled(30000)));
    EXPECT_TRUE(engine.recorderStarts.empty());
    EXPECT_EQ(item(w, "modeTabs")->opacity(), 1.0);
}

TEST_F(MainWindowTest, ANoticeShowsAtTheTopForThreeSecondsAndTheUpdateCheckReportsOne) {
    QQuickWindow& w = open();
    click(w, "tab_camera");
    model->raiseToast("checkmark.circle.fill", "Exported Take 1.mp4");
    QTest::qWait(500);  // slides in
    QQuickItem* toast = item(w, "toast");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(text(w, "toastMessage"), "Exported Take 1.mp4");
    EXPECT_NEAR(toast->mapToScene({toast->width() / 2, 0}).x(), w.width() / 2.0, 1.0);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowToast").isEmpty());
    clock.advance(2.9);
    EXPECT_TRUE(model->toast());
    clock.advance(0.2);
    EXPECT_FALSE(model->toast());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, tessary::test::scaled(2000)));

    // A development build has no feed: the check answers at once, as a notice.
    shell->checkForUpdates();
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->symbol, "arrow.down.circle.fill");
    EXPECT_FALSE(model->toast()->message.isEmpty());

    // The export sheet asked for with no edit open is taken back.
    model->setShowingExport(true);
    EXPECT_FALSE(model->showingExport());
}

TEST_F(MainWindowTest, AToolbarTipOpensBelowItsControlNeverOverTheMenuBar) {
    QQuickWindow& w = open();
    QQuickItem* tab = item(w, "tab_dual");
    ASSERT_TRUE(tab);
    const QPoint over = tab->mapToScene({tab->width() / 2, tab->height() / 2}).toPoint();
    QTest::mouseMove(&w, over - QPoint(3, 0));
    QTest::mouseMove(&w, over);
    auto* tip = w.findChild<QObject*>("modeTabsTip");  // the toolbar belongs to the window, not its content
    ASSERT_TRUE(tip) << "the tabs have no tip of their own";
    ASSERT_TRUE(test::waitUntil([&] { return tip->property("opened").toBool(); }, 5000));
    auto* shown = tip->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(shown);
    QQuickItem* box = shown->parentItem() ? shown->parentItem() : shown;  // the popup's own item
    const QRectF rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    auto* menuBar = w.property("menuBar").value<QQuickItem*>();
    ASSERT_TRUE(menuBar);
    const QRectF bar = menuBar->mapRectToScene(QRectF(0, 0, menuBar->width(), menuBar->height()));
    EXPECT_FALSE(rect.intersects(bar)) << "the tip covers the menu bar";
    EXPECT_GE(rect.top(), tab->mapToScene({0, tab->height()}).y()) << "the tip does not stand below its tabs";
    QTest::qWait(200);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindow-tab-tip").isEmpty());
}

}  // namespace
}  // namespace tessary
