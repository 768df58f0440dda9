#include "QuickPage.h"
#include "support/Screenshot.h"
#include "support/XInput.h"

#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary::test {
namespace {

constexpr auto kHoverTipPage = R"(
import QtQuick
import Tessary.Ui.Chrome
Rectangle {
    width: 400; height: 200; color: Theme.window
    function openMenu() { Chrome.menuWillOpen() }
    Rectangle {
        objectName: "left"; x: 2; y: 100; width: 16; height: 24; color: Theme.control
        HoverTip { objectName: "leftTip"; text: "Swap screen and camera" }
    }
    Glass {
        objectName: "right"; x: 200; y: 100; width: 40; height: 40; radius: 20
        SymbolIcon { anchors.centerIn: parent; width: 18; height: 18; symbol: "mic.slash"; color: Theme.primary }
        HoverTip { objectName: "rightTip"; text: "Microphone" }
    }
    OverlayChip { x: 280; y: 20; text: "1:05"; symbol: "video" }
    // A list that scrolls: it clips what its tiles draw outside it.
    Rectangle {
        objectName: "list"; x: 250; y: 120; width: 140; height: 70; clip: true; color: Theme.control
        Rectangle {
            objectName: "tile"; x: 10; y: 10; width: 60; height: 40; color: Theme.window
            HoverTip { objectName: "tileTip"; text: "Bold white words on a dark band" }
        }
    }
}
)";

QQuickItem* tipOf(QuickPage& page, const char* name) {
    auto* owner = page.find(name);
    return owner ? owner->findChild<QQuickItem*>(QStringLiteral("hoverTip")) : nullptr;
}

// Rests the pointer on `item` through the X server until its tip shows, as a person's pointer
// does. A move made in Qt alone loses to the X server's own news of the pointer: a new window
// mapped away from it is left, and Qt ignores a later move to the point it last knew. While no
// tip shows the pointer is moved again, a pixel aside each time, so every move is news.
bool hoverUntilShown(QQuickItem* item, QQuickItem* tip) {
    int nudge = 0;
    return waitFor([&] {
        if (tip->opacity() == 0) xMove(screenCentre(*item) + QPoint(nudge++ % 2, 0));
        return tip->opacity() > 0.99;
    });
}

TEST(HoverTipView, ShowsAfterTheDelayInsideTheWindowAndHidesOnLeaveOrMenu) {
    QuickPage page;
    ASSERT_EQ(page.show(kHoverTipPage, {400, 200}), "");
    QQuickItem* left = page.find("left");
    QQuickItem* tip = tipOf(page, "leftTip");
    ASSERT_TRUE(left && tip);

    // Leaving within the delay shows nothing; re-entering restarts the wait.
    QTest::mouseMove(&page.view(), page.centreOf(left));
    QTest::qWait(120);
    QTest::mouseMove(&page.view(), QPoint(300, 180));
    QTest::qWait(250);
    EXPECT_FALSE(tip->isVisible());

    QElapsedTimer sinceEntry;
    QTest::mouseMove(&page.view(), page.centreOf(left));
    sinceEntry.start();
    ASSERT_TRUE(waitFor([&] { return tip->opacity() > 0.99; }));
    EXPECT_GE(sinceEntry.elapsed(), 250);
    // 35 px above the control, and shifted right so its left edge stands 8 px from the window's.
    const QPointF topLeft = tip->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(topLeft.x(), 8.0, 2.5);
    EXPECT_NEAR(topLeft.y(), 100.0 - 35.0, 0.5);
    EXPECT_EQ(left->z(), 10);
    EXPECT_FALSE(saveScreenshot(page.view(), QStringLiteral("HoverTip")).isEmpty());

    // A menu opening takes it away at once, without the fade.
    QMetaObject::invokeMethod(page.root(), "openMenu");
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(left->z(), 0);
}

TEST(HoverTipView, LeavingHidesTheTip) {
    if (!xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    QuickPage page;
    ASSERT_EQ(page.show(kHoverTipPage, {400, 200}), "");
    QQuickItem* right = page.find("right");
    QQuickItem* tip = tipOf(page, "rightTip");
    ASSERT_TRUE(right && tip);
    ASSERT_TRUE(hoverUntilShown(right, tip));
    // Centred over the control: no shift needed.
    EXPECT_NEAR(tip->mapToScene(QPointF(tip->width() / 2, 0)).x(), 220.0, 1.0);
    ASSERT_TRUE(xMove(page.view().mapToGlobal(QPoint(50, 20))));
    ASSERT_TRUE(waitFor([&] { return !tip->isVisible(); }));
}

TEST(HoverTipView, AClippingParentNeverCutsTheTipOff) {
    if (!xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    QuickPage page;
    ASSERT_EQ(page.show(kHoverTipPage, {400, 200}), "");
    QQuickItem* tile = page.find("tile");
    QQuickItem* tip = tipOf(page, "tileTip");
    ASSERT_TRUE(tile && tip);
    ASSERT_TRUE(hoverUntilShown(tile, tip));
    // 35 px above the tile, out of the list's top, shifted to end 8 px inside the window.
    const QRectF shown = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
    EXPECT_NEAR(shown.top(), 130.0 - 35.0, 0.5);
    EXPECT_NEAR(shown.right(), 400.0 - 8.0, 2.5);
    EXPECT_LT(shown.left(), 250.0) << "wider than the list";
    for (QQuickItem* above = tip->parentItem(); above; above = above->parentItem())
        EXPECT_FALSE(above->clip()) << above->objectName().toStdString() << " clips the tip";
    EXPECT_FALSE(saveScreenshot(page.view(), QStringLiteral("HoverTipOverAList")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
