// The desktop style controls as a host shows them: the camera controls and the background and
// frame controls over a style, each change reported as a whole new style that the page passes
// back, as the inspectors do.
#include "support/Screenshot.h"
#include "ui/QuickPage.h"

#include "ui/desktop/DesktopStyleRules.h"

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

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
        DesktopBackgroundControls { objectName: "backgroundControls"; width: 330; style: page.style; onChanged: (s, e) => page.take(s, e) }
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

}  // namespace
}  // namespace tessary::test
