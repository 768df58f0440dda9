#include "ui/library/CardGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

const CardGrid page{230, 18, 22};

TEST(CardGridTest, ColumnsFollowTheWidthBetweenOneAndTwelve) {
    struct Case {
        double width;
        int count;
        double columnWidth;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1000, 4, 236.5},  // the worked example
        {0, 4, 230},       // unusable widths: four minimum columns
        {-50, 4, 230},
        {inf, 4, 230},
        {std::nan(""), 4, 230},
        {100, 1, 100},  // narrower than one column: one, as wide as given
        {230, 1, 230},
        {478, 2, 230},  // exactly two columns and a gap
        {477.9, 1, 477.9},
        {1e7, 12, (1e7 - 18 * 11) / 12},      // never more than twelve
        {1e300, 12, (1e300 - 18 * 11) / 12},  // a quotient beyond any integer
    };
    for (const Case& c : cases) {
        const CardGrid::Columns got = page.columns(c.width);
        EXPECT_EQ(got.count, c.count) << c.width;
        EXPECT_NEAR(got.width, c.columnWidth, std::abs(c.columnWidth) * 1e-12 + 1e-9) << c.width;
    }
    // The thumbnail size's extremes at 1000 points: 5 columns of 161 at the smallest, 2 of 368
    // at the largest.
    EXPECT_EQ((CardGrid{161, 18, 22}.columns(1000).count), 5);
    EXPECT_EQ((CardGrid{368, 18, 22}.columns(1000).count), 2);
}

TEST(CardGridTest, SizeAddsRowHeightsAndGapsBetweenRowsOnly) {
    const auto flat = [](double h) { return [h](int, double) { return h; }; };
    const double w = 1000;
    struct Case {
        int count;
        double height;
    };
    const Case cases[] = {{0, 0}, {1, 180}, {4, 180}, {8, 2 * 180 + 22}, {10, 3 * 180 + 2 * 22}};
    for (const Case& c : cases) {
        const CardGrid::Size size = page.sizeThatFits(&w, c.count, flat(180));
        EXPECT_EQ(size.width, 1000) << c.count;
        EXPECT_EQ(size.height, c.height) << c.count;
    }
    // An unspecified width is four minimum columns without gaps: three columns of 294.67.
    double offered = 0;
    const CardGrid::Size loose = page.sizeThatFits(nullptr, 1, [&](int, double width) { return offered = width, 10.0; });
    EXPECT_EQ(loose.width, 920);
    EXPECT_NEAR(offered, (920 - 36) / 3.0, 1e-9);
    // Rows as tall as their tallest card.
    const double heights[] = {100, 150, 120, 90, 60};
    const CardGrid::Size mixed = page.sizeThatFits(&w, 5, [&](int i, double) { return heights[i]; });
    EXPECT_EQ(mixed.height, 150 + 22 + 60);
}

TEST(CardGridTest, PlacesCardsRowByRowWithTheRowsFullHeight) {
    const double heights[] = {100, 150, 120, 90, 60, 70};
    const auto frames = page.place(QRectF(10, 20, 1000, 500), 6, [&](int i, double) { return heights[i]; });
    ASSERT_EQ(frames.size(), 6u);
    const double xs[] = {10, 264.5, 519, 773.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(frames[i].x(), xs[i]);
        EXPECT_DOUBLE_EQ(frames[i].y(), 20);
        EXPECT_DOUBLE_EQ(frames[i].width(), 236.5);
        EXPECT_DOUBLE_EQ(frames[i].height(), 150);
    }
    // The short last row keeps the column width and starts at the left edge, below the first
    // row and its gap.
    EXPECT_DOUBLE_EQ(frames[4].x(), 10);
    EXPECT_DOUBLE_EQ(frames[5].x(), 264.5);
    EXPECT_DOUBLE_EQ(frames[4].y(), 20 + 150 + 22);
    EXPECT_DOUBLE_EQ(frames[5].width(), 236.5);
    EXPECT_DOUBLE_EQ(frames[5].height(), 70);
    EXPECT_TRUE(page.place(QRectF(0, 0, 1000, 0), 0, [](int, double) { return 1.0; }).empty());
}

}  // namespace
}  // namespace tessary
