// The screen page's source lists with a window of another process on the test display (its
// own icon on the app tile and the window row), and the page in desktop mode, where the desktop
// background controls stand in place of the dual layout and write the studio's style.
#include "StudioPageFixture.h"
#include "support/Screenshot.h"

#include <QProcess>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_DesktopPlugin)

namespace tessary::test {
namespace {

constexpr auto kScreenPageInspector = R"(
import QtQuick
import Tessary.Ui.Studio
InspectorView { objectName: "inspector"; width: 370; height: 900; page: studioPage }
)";

using ScreenPageView = StudioPageFixture;

QQuickItem* findNamed(QQuickItem* from, const QString& name)
{
    return QuickPage::findItem(from, name);
}

// Scrolls the page holding `item` until the item is in view.
void scrollTo(QQuickItem* item)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double most = std::max(0.0, p->property("contentHeight").toDouble() - p->height());
        p->setProperty("contentY", std::clamp(y - 40, 0.0, most));
        QTest::qWait(50);
        return;
    }
}

// The colour the window shows at the centre of an item.
QColor shownAt(QuickPage& q, QQuickItem* item)
{
    const QImage shot = q.view().grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) * q.view().devicePixelRatio();
    return shot.pixelColor(centre.toPoint());
}

bool isOrange(const QColor& c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 60; }

TEST_F(ScreenPageView, AppTilesAndWindowRowsShowTheApplicationsOwnIcon)
{
    // A window of another process with a 16 × 16 orange icon, and a process with no window.
    QProcess window, windowless;
    window.start(QStringLiteral(TESSARY_TEST_WINDOW),
                 {"Icon Window", "IconApp", "200", "200", "600", "400", "ff8000"});
    windowless.start(QStringLiteral("sleep"), {"60"});
    ASSERT_TRUE(window.waitForStarted() && windowless.waitForStarted());
    auto stop = qScopeGuard([&] {
        window.kill();
        windowless.kill();
        window.waitForFinished();
        windowless.waitForFinished();
    });

    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return quick.find("kind_app") != nullptr; }, 2000));
    QTest::qWait(400);  // the page's turn
    quick.click(quick.find("kind_app"));
    QQuickItem* tile = nullptr;
    const bool listed = waitFor([&] {
        if (!(tile = quick.find("app_aIconApp")))
            quick.click(quick.find("refreshSources"));
        return tile != nullptr;
    }, 15000);
    ASSERT_TRUE(listed) << model->screenOptions().size() << " sources";

    // The tile shows the process's own icon, not the generic symbol.
    auto* tileIcon = findNamed(tile, QStringLiteral("appIconPicture"));
    ASSERT_TRUE(tileIcon);
    ASSERT_TRUE(waitFor([&] { return tileIcon->property("hasImage").toBool(); }, 8000));
    QTest::qWait(100);
    EXPECT_TRUE(isOrange(shownAt(quick, tileIcon))) << shownAt(quick, tileIcon).name().toStdString();
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-apps")).isEmpty());

    // Its window's row shows the same icon.
    quick.click(quick.find("kind_window"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (const ScreenOption& o : model->screenOptions())
            if (o.kind == ScreenOption::Kind::window && o.title == QLatin1String("Icon Window"))
                row = quick.find(("window_" + o.id).toLatin1().constData());
        return row != nullptr;
    }, 5000));
    auto* rowIcon = findNamed(row, QStringLiteral("appIconPicture"));
    ASSERT_TRUE(rowIcon);
    ASSERT_TRUE(waitFor([&] { return rowIcon->property("hasImage").toBool(); }, 8000));
    QTest::qWait(100);
    EXPECT_TRUE(isOrange(shownAt(quick, rowIcon))) << shownAt(quick, rowIcon).name().toStdString();
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-windows")).isEmpty());

    // A process without a window, and no process at all, keep the generic symbol.
    QQmlComponent fallback(quick.view().engine());
    fallback.setData(R"(
import QtQuick
import Tessary.Ui.Studio
Row { AppIcon { objectName: "windowless"; size: 34 } AppIcon { objectName: "none"; size: 34 } }
)", QUrl());
    std::unique_ptr<QObject> icons(fallback.create());
    ASSERT_TRUE(icons) << fallback.errorString().toStdString();
    auto* windowlessIcon = icons->findChild<QQuickItem*>("windowless");
    windowlessIcon->setProperty("processID", int(windowless.processId()));
    QTest::qWait(1500);
    for (const char* name : {"windowless", "none"}) {
        auto* icon = icons->findChild<QQuickItem*>(name);
        EXPECT_FALSE(icon->property("showsIcon").toBool()) << name;
    }
}

TEST_F(ScreenPageView, DesktopModeShowsTheBackgroundControlsInPlaceOfTheLayout)
{
    // Desktop mode stays while the launcher's bar is up.
    model->setLauncherState(true, true);
    page.setMode(QStringLiteral("desktop"));
    ASSERT_EQ(page.mode(), "desktop");
    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return quick.find("desktopBackground") != nullptr; }, 2000));
    QTest::qWait(400);  // the page's turn
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-desktop")).isEmpty());

    auto* controls = quick.find("desktopBackground");
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(quick.find("layoutSection")->isVisible());
    EXPECT_TRUE(quick.find("showPointer")->isVisible());

    // A choice in the controls becomes the studio's desktop style, every other field kept.
    const DesktopStyle before = model->layout().desktop;
    auto* gradient = findNamed(controls, QStringLiteral("kind_gradient"));
    ASSERT_TRUE(gradient);
    scrollTo(gradient);
    quick.click(gradient);
    ASSERT_TRUE(waitFor([&] { return findNamed(controls, QStringLiteral("gradient_ocean")) && findNamed(controls, QStringLiteral("gradient_ocean"))->isVisible(); }, 2000));
    auto* ocean = findNamed(controls, QStringLiteral("gradient_ocean"));
    scrollTo(ocean);
    quick.click(ocean);
    DesktopStyle expected = before;
    expected.backgroundKind = BackgroundKind::gradient;
    expected.background = DesktopBackground::ocean;
    EXPECT_EQ(model->layout().desktop, expected);
    EXPECT_EQ(model->layout().mode, CaptureMode::desktop);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-desktop-gradient")).isEmpty());

    // Back in dual mode the layout section returns and the controls go.
    model->setLauncherState(true, false);
    page.setMode(QStringLiteral("dual"));
    ASSERT_TRUE(waitFor([&] { return quick.find("layoutSection")->isVisible(); }, 2000));
    EXPECT_FALSE(controls->isVisible());
}

} // namespace
} // namespace tessary::test
