// Telling screens of one size apart by the marks they show: a picture of one screen, at any
// scale and over any desktop, is read as that screen's mark, and a picture that does not hold
// one mark whole is read as none.
#include "platform/devices/ScreenMark.h"

#include "platform/image/Frame.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

constexpr Size kScreen{1280, 720};

// A desktop of `screen` size with grey windows and a coloured gradient, `mark` drawn on it
// (none: -1), `covered` of its cells painted over by a window, the whole scaled by `scale`.
Frame picture(int mark, double scale, int covered = 0, int drawnCells = ScreenMark::kCells) {
    QImage image(int(kScreen.width * scale), int(kScreen.height * scale), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.scale(scale, scale);
    QLinearGradient g(0, 0, kScreen.width, kScreen.height);
    g.setColorAt(0, QColor(30, 60, 120));
    g.setColorAt(1, QColor(200, 120, 40));
    p.fillRect(QRectF(0, 0, kScreen.width, kScreen.height), g);
    p.fillRect(QRectF(100, 80, 700, 500), QColor(90, 90, 90));
    if (mark >= 0) {
        const auto colours = ScreenMark::cells(mark);
        for (int k = 0; k < drawnCells; ++k) {
            const Rect r = ScreenMark::cellRect(k, kScreen);
            const auto& c = colours[std::size_t(k)];
            p.fillRect(QRectF(r.x(), r.y(), r.width(), r.height()), QColor(c.red, c.green, c.blue));
        }
        for (int k = 0; k < covered; ++k) {
            const Rect r = ScreenMark::cellRect(k, kScreen);
            p.fillRect(QRectF(r.x(), r.y(), r.width(), r.height()), QColor(240, 240, 240));
        }
    }
    p.end();
    return Frame::fromImage(image);
}

struct MarkCase {
    const char* name;
    int drawn;       // the mark shown, -1: none
    double scale;    // picture pixels per screen pixel
    int marks;       // marks looked for
    int covered;     // leading cells covered by another window
    int drawnCells;  // cells drawn so far
    std::optional<int> expected;
};

class ScreenMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ScreenMarkTest, ReadsTheOneMarkShownWhole) {
    const MarkCase c = GetParam();
    EXPECT_EQ(ScreenMark::find(picture(c.drawn, c.scale, c.covered, c.drawnCells), kScreen, c.marks), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScreenMarkTest,
                         ::testing::Values(MarkCase{"first_of_two", 0, 1, 2, 0, ScreenMark::kCells, 0},
                                           MarkCase{"second_of_two", 1, 1, 2, 0, ScreenMark::kCells, 1},
                                           MarkCase{"third_of_three", 2, 1, 3, 0, ScreenMark::kCells, 2},
                                           MarkCase{"last_of_six", 5, 1, 6, 0, ScreenMark::kCells, 5},
                                           MarkCase{"scaled_twice", 1, 2, 3, 0, ScreenMark::kCells, 1},
                                           MarkCase{"scaled_down", 2, 0.5, 3, 0, ScreenMark::kCells, 2},
                                           MarkCase{"none_shown", -1, 1, 3, 0, ScreenMark::kCells, std::nullopt},
                                           MarkCase{"not_looked_for", 2, 1, 2, 0, ScreenMark::kCells, std::nullopt},
                                           MarkCase{"one_cell_covered", 1, 1, 3, 1, ScreenMark::kCells, std::nullopt},
                                           MarkCase{"half_drawn", 0, 1, 3, 0, 2, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenMarkCells, EveryMarkDiffersFromEveryOtherInEveryCell) {
    for (int a = 0; a < ScreenMark::kMarks; ++a)
        for (int b = 0; b < ScreenMark::kMarks; ++b) {
            if (a == b) continue;
            const auto ca = ScreenMark::cells(a), cb = ScreenMark::cells(b);
            for (int k = 0; k < ScreenMark::kCells; ++k)
                EXPECT_NE(ca[std::size_t(k)], cb[std::size_t(k)]) << a << " and " << b << " in cell " << k;
        }
}

TEST(ScreenMarkCells, LieInsideTheScreenApartFromOneAnother) {
    for (const Size screen : {Size{800, 600}, Size{1920, 1080}, Size{3840, 2160}}) {
        for (int k = 0; k < ScreenMark::kCells; ++k) {
            const Rect r = ScreenMark::cellRect(k, screen);
            EXPECT_EQ(Rect(0, 0, screen.width, screen.height).intersection(r), r);
            if (k > 0) {
                EXPECT_FALSE(r.intersects(ScreenMark::cellRect(k - 1, screen)));
            }
        }
    }
}

}  // namespace
}  // namespace tessary
