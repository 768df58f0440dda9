#include "QuickPage.h"
#include "support/Screenshot.h"

#include <QColor>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// An owner that feeds every reported colour back, as the inspectors do.
constexpr auto kSwatchRowPage = R"(
import QtQuick
import Tessary.Ui.Chrome
Rectangle {
    width: 360; height: 420; color: Theme.window
    property color current: Qt.rgba(1, 0, 0, 0.5)
    property int reports: 0
    SwatchRow {
        objectName: "row"
        x: 20; y: 330; width: 320
        showsOpacity: true
        color: parent.current
        onChanged: (c, editing) => { parent.current = c; parent.reports++ }
    }
}
)";

QColor current(QuickPage& page) { return page.root()->property("current").value<QColor>(); }

TEST(SwatchRowView, OurColourPanelPicksAnyColourAndKeepsTheOpacity) {
    QuickPage page;
    ASSERT_EQ(page.show(kSwatchRowPage, {360, 420}), "");
    auto* row = page.find("row");
    ASSERT_TRUE(row);
    // The well is the tenth item of the first row: nine swatches of 25 px with 6 px between.
    const QPoint well = row->mapToScene(QPointF(9 * 31 + 12, 12)).toPoint();
    QTest::mouseClick(&page.view(), Qt::LeftButton, {}, well);
    auto* field = page.find("colorField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitFor([&] { return field->isVisible(); }, 2000));

    // The field's top-right corner is the full colour of the hue: red stays red, at full strength.
    QTest::mouseClick(&page.view(), Qt::LeftButton, {}, field->mapToScene(QPointF(field->width() - 1, 1)).toPoint());
    QColor c = current(page);
    EXPECT_GT(c.redF(), 0.95);
    EXPECT_LT(c.greenF(), 0.05);
    EXPECT_NEAR(c.alphaF(), 0.5, 0.01) << "a picked colour keeps the opacity";
    // Its bottom edge is black.
    QTest::mouseClick(&page.view(), Qt::LeftButton, {},
                      field->mapToScene(QPointF(field->width() / 2, field->height() - 1)).toPoint());
    c = current(page);
    EXPECT_LT(c.valueF(), 0.05);

    // A hex code is taken as typed.
    auto* hex = page.find("hexField");
    ASSERT_TRUE(hex);
    page.click(hex);
    QTest::keyClick(&page.view(), Qt::Key_A, Qt::ControlModifier);
    for (char key : std::string("336699")) QTest::keyClick(&page.view(), key);
    QTest::keyClick(&page.view(), Qt::Key_Return);
    c = current(page);
    EXPECT_EQ(c.name(), QStringLiteral("#336699"));
    EXPECT_NEAR(c.alphaF(), 0.5, 0.01);
    EXPECT_EQ(hex->property("text").toString(), QStringLiteral("336699")) << "the code shows without the opacity";
    EXPECT_FALSE(saveScreenshot(page.view(), QStringLiteral("SwatchRow-colour-panel")).isEmpty());

    // The opacity strip changes only the opacity.
    auto* strip = page.find("opacityStrip");
    ASSERT_TRUE(strip && strip->isVisible());
    QTest::mouseClick(&page.view(), Qt::LeftButton, {}, strip->mapToScene(QPointF(strip->width() * 0.25, 6)).toPoint());
    c = current(page);
    EXPECT_EQ(c.name(), QStringLiteral("#336699"));
    EXPECT_NEAR(c.alphaF(), 0.25, 0.03);
}

}  // namespace
}  // namespace tessary::test
