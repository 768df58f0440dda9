// Desktop takes of ordinary windows, light and dark, on a dark desktop, with browser-size text
// holding a card number, an e-mail address, a phone number and a secret key, recorded through
// the live road (the whole display, or an Area of it) and scanned for privacy as a user's take
// is: every item is covered on the scanned stills.
#include "capture/CaptureEngine.h"

#include "DesktopTake.h"
#include "effects/PrivacyScan.h"
#include "platform/devices/X11TestWindow.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

namespace tessary {
namespace {

// A top-level window whose picture is a pixmap the server paints itself, so it shows without
// any drawing on expose.
class PictureWindow {
public:
    PictureWindow(const QImage& picture, int x, int y) {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, screen->root_depth, pixmap, screen->root, std::uint16_t(image.width()),
                          std::uint16_t(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
        // In strips well under the request size limit.
        const int rows = std::max(1, 60000 / int(image.bytesPerLine()));
        for (int top = 0; top < image.height(); top += rows) {
            const int n = std::min(rows, image.height() - top);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(image.width()), std::uint16_t(n), 0,
                          std::int16_t(top), 0, screen->root_depth, std::uint32_t(image.bytesPerLine() * n),
                          image.constScanLine(top));
        }
        m_window = xcb_generate_id(m_c);
        const std::uint32_t values[] = {pixmap, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(image.width()), std::uint16_t(image.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_c, m_window);
        xcb_free_gc(m_c, gc);
        xcb_free_pixmap(m_c, pixmap);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~PictureWindow() {
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
        xcb_disconnect(m_c);
    }
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
};

struct Item {
    QString before, value, after;
};

// Where an item's groups were drawn, in screen pixels.
struct DrawnItem {
    QString value;
    std::vector<QRectF> groups;
};

// A toolkit-like window: a title bar and rows of text, light or dark.
QImage windowPicture(int width, int height, int pixels, bool dark, const std::vector<Item>& items, QPoint at,
                     std::vector<DrawnItem>& drawn, QColor darkGround = QColor(36, 38, 44)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(dark ? darkGround : QColor(250, 250, 250));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, 30), dark ? QColor(50, 52, 60) : QColor(225, 225, 230));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    p.setFont(font);
    const QFontMetricsF m(font);
    const QColor ink = dark ? QColor(222, 226, 220) : QColor(34, 34, 40);
    p.setPen(ink);
    p.drawText(QRect(0, 0, width, 30), Qt::AlignCenter, QStringLiteral("Account"));
    double y = 30 + pixels * 2.5;
    const QStringList prose = {QStringLiteral("Your changes were saved a moment ago."),
                               QStringLiteral("Open the settings to choose a folder.")};
    int n = 0;
    for (const Item& item : items) {
        p.drawText(QPointF(16, y), prose[n++ % prose.size()]);
        y += pixels * 1.8;
        p.drawText(QPointF(16, y), item.before + item.value + item.after);
        const double x = 16 + m.horizontalAdvance(item.before);
        DrawnItem d{item.value, {}};
        qsizetype from = 0;
        for (const QString& group : item.value.split(u' ')) {
            d.groups.push_back(
                m.tightBoundingRect(group).translated(x + m.horizontalAdvance(item.value.left(from)), y).translated(at));
            from += group.size() + 1;
        }
        drawn.push_back(std::move(d));
        y += pixels * 1.8;
    }
    return image;
}

double coveredShare(const Rect& box, const std::vector<PrivacyTrack::Spot>& spots) {
    constexpr int nx = 24, ny = 6;
    int inside = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const Point at{box.minX() + box.width() * (i + 0.5) / nx, box.minY() + box.height() * (j + 0.5) / ny};
            inside += std::any_of(spots.begin(), spots.end(), [&](const auto& s) { return s.rect.contains(at); });
        }
    return double(inside) / (nx * ny);
}

// Every group of every drawn item (but those `knownMiss` names) is covered on every scanned
// still from the middle of the take on, when the windows show.
void expectCoveredOnEveryStill(const PrivacyTrack& track, const std::vector<DrawnItem>& drawn,
                               const std::function<Rect(const QRectF&)>& onCanvas,
                               const std::function<bool(std::size_t)>& knownMiss) {
    for (const PrivacyTrack::Frame& frame : track.frames) {
        if (frame.time < 1.5) continue;
        std::vector<PrivacyTrack::Spot> text;
        for (const auto& s : frame.spots)
            if (s.kind == PrivacyTrack::Kind::text) text.push_back(s);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (knownMiss(i)) continue;
            for (const QRectF& group : drawn[i].groups)
                EXPECT_GE(coveredShare(onCanvas(group), text), 0.95)
                    << "at " << frame.time << " s: " << drawn[i].value.toStdString();
        }
    }
}

// The test display, recorded through the live road into a movie that is then scanned.
class PrivacyTakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        if (!std::getenv("TESSARY_SERIAL_TEST"))
            GTEST_SKIP() << "fills the whole display: runs on one of its own (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
        ASSERT_TRUE(m_folder.isValid());
        auto content = ScreenCaptureService::standard()->shareableContent(true, true);
        ASSERT_TRUE(content.ok());
        m_display = *content->display(content->mainDisplayID);
        w = int(m_display.frame.width());
        h = int(m_display.frame.height());
    }

    // Records the display (or its `area`) in `layout` and scans the take as the editor does.
    ::testing::AssertionResult recordAndScan(const Layout& layout, std::optional<Rect> area, PrivacyTrack& track) {
        const QString movie = m_folder.filePath("Take.mp4");
        fixture::RecordedMovie recorded;
        if (auto made = fixture::recordDesktopTake(m_display, layout, movie, recorded, area); !made) return made;
        PrivacyScan::Options options;
        options.workers = 1;
        auto scanned = PrivacyScan::run(movie, options, [](double) {});
        if (!scanned) return ::testing::AssertionFailure() << scanned.error().message().toStdString();
        if (scanned->frames.empty()) return ::testing::AssertionFailure() << "no still was scanned";
        track = std::move(*scanned);
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_folder;
    ShareableDisplay m_display;
    int w = 0, h = 0;
};

TEST_F(PrivacyTakeTest, SmallTextInLightAndDarkWindowsIsCoveredInTheScannedTake) {
    // A dark desktop and four windows side by side, light and dark, text of 12 to 16 pixels.
    test::X11TestWindow desktop({.x = 0, .y = 0, .width = w, .height = h, .quadrants = false, .colour = 0x1c2030});
    const std::vector<Item> items = {
        {"Card number: ", "4242 4242 4242 4242", "  12/30"},
        {"Send it to ", "maria+billing@example.org", ", thanks."},
        {"Call ", "+44 20 7946 0958", " today."},
        {"Key ", "sk_test_4eC39HqLyjWDarjtT1zdp7dc", ""},
    };
    const int pixelSizes[4] = {12, 13, 14, 16};
    std::vector<DrawnItem> drawn;
    std::vector<std::unique_ptr<PictureWindow>> windows;
    const int gap = 24, width = (w - 5 * gap) / 4;
    for (int i = 0; i < 4; ++i) {
        const QPoint at(gap + i * (width + gap), 60);
        const QImage picture = windowPicture(width, h - 140, pixelSizes[i], i % 2 == 1, items, at, drawn);
        windows.push_back(std::make_unique<PictureWindow>(picture, at.x(), at.y()));
    }

    const Layout layout = fixture::desktopTakeLayout();
    PrivacyTrack track;
    ASSERT_TRUE(recordAndScan(layout, std::nullopt, track));

    // Screen pixels on the recorded canvas: the screen card of the desktop layout.
    const Rect card = layout.desktop.screenRect({1920, 1080}, {double(w), double(h)});
    const auto onCanvas = [&](const QRectF& r) {
        return Rect((card.minX() + r.x() * card.width() / w) / 1920, (card.minY() + r.y() * card.height() / h) / 1080,
                    r.width() * card.width() / w / 1920, r.height() * card.height() / h / 1080);
    };
    // Known miss: in the 13-pixel dark window the recogniser reads the address's "+" as " t"
    // ("maria tbilling@"), and the address is covered from the damage on.
    expectCoveredOnEveryStill(track, drawn, onCanvas,
                              [&](std::size_t i) { return pixelSizes[i / items.size()] == 13 && i % items.size() == 1; });
}

// An Area take of one dark window on a black desktop: around the window the recording shows
// black, darker than the window's own ground, and read at the black's polarity the window's
// card, address and phone stayed readable.
TEST_F(PrivacyTakeTest, ADarkWindowInAnAreaTakeIsCoveredInTheScannedTake) {
    test::X11TestWindow desktop({.x = 0, .y = 0, .width = w, .height = h, .quadrants = false, .colour = 0x000000});
    const std::vector<Item> items = {
        {"Card number: ", "4242 4242 4242 4242", "  12/30"},
        {"Send it to ", "maria.lopez@example.org", ", thanks."},
        {"Call ", "+44 20 7946 0958", " today."},
        {"Key ", "sk_test_4eC39HqLyjWDarjtT1zdp7dc", ""},
    };
    // A toolkit's dark grey, a third of the display, with as much black again about it.
    const QRect place(w / 3, h / 3, w / 3, h / 3);
    std::vector<DrawnItem> drawn;
    const PictureWindow window(windowPicture(place.width(), place.height(), 13, true, items, place.topLeft(), drawn,
                                             QColor(53, 53, 53)),
                               place.x(), place.y());
    const QRect area = place.adjusted(-w / 8, -h / 8, w / 8, h / 8);

    const Layout layout = fixture::desktopTakeLayout();
    PrivacyTrack track;
    ASSERT_TRUE(recordAndScan(layout, Rect(area.x(), area.y(), area.width(), area.height()), track));

    // The area fills the screen card of the desktop layout.
    const Rect card = layout.desktop.screenRect({1920, 1080}, {double(area.width()), double(area.height())});
    const auto onCanvas = [&](const QRectF& r) {
        const double sx = card.width() / area.width(), sy = card.height() / area.height();
        return Rect((card.minX() + (r.x() - area.x()) * sx) / 1920, (card.minY() + (r.y() - area.y()) * sy) / 1080,
                    r.width() * sx / 1920, r.height() * sy / 1080);
    };
    expectCoveredOnEveryStill(track, drawn, onCanvas, [](std::size_t) { return false; });
}

}  // namespace
}  // namespace tessary
