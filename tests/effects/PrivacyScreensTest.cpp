// The privacy scanner on screens as people record them: light and dark windows side by side on
// a desktop, with text of browser and form size, read with the real text recogniser.
#include "effects/PrivacyScanner.h"

#include "AnalysisFixtures.h"
#include "DesktopScreens.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/TextRecognizer.h"

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using screens::DrawnRow;
using screens::RowSpec;

// A window of the desktop: where it stands, its face and size, and whether it is dark.
struct WindowSpec {
    QRect place;
    const char* face;
    int pixels;
    bool dark;
};

// Desktops of two windows side by side, the rows of both at the same heights.
struct DesktopCase {
    const char* name;
    bool darkDesktop;
    WindowSpec left, right;
};

std::vector<RowSpec> leftRows() {
    return {
        {"card", "Card number: ", "4242 4242 4242 4242", "  12/30"},
        {{}, {}, "The design review moved to Thursday.", {}},
        {"e-mail", "Send it to ", "maria.lopez+billing@example.org", ", then call."},
        {{}, {}, "Build finished at 2026-03-14 10:22", {}},
        {"phone", "Call ", "+44 20 7946 0958", " today."},
        {"key", "AWS_ACCESS_KEY_ID=", "AKIAQ7XK2MZP4WN3RT6B", {}},
    };
}

std::vector<RowSpec> rightRows() {
    return {
        {{}, {}, "Remember to book the large room for Friday.", {}},
        {"key", "Token ", "ghp_9fK2mQx7Lr4Tz8Wv1Bn6Yc3Hd5Js0Ep7Ga2U", {}},
        {{}, {}, "Downloaded 1048576 bytes in 3 seconds", {}},
        {"card", "Paid with ", "5555 5555 5555 4444", ". Thanks"},
        {{}, {}, "Open the settings and choose a folder.", {}},
        {"e-mail", "", "tom.oneill@mail.example.co.uk", " (backup)"},
    };
}

void drawDesktop(const Frame& still, bool dark) {
    image::fill(still, dark ? Color{0.09, 0.1, 0.14, 1} : Color{0.72, 0.76, 0.8, 1});
}

// Every group of every item is covered; no ordinary row is boxed.
void expectItemsCoveredAndProseClear(const std::vector<DrawnRow>& rows, const std::vector<PrivacyTrack::Spot>& spots,
                                     const std::string& name) {
    std::vector<Rect> text;
    for (const auto& s : spots)
        if (s.kind == PrivacyTrack::Kind::text) text.push_back(s.rect);
    for (const DrawnRow& row : rows) {
        if (!row.kind.empty()) {
            for (const Rect& group : row.groups)
                EXPECT_GE(screens::coveredShare(group, text), 0.95) << name << ": " << row.text.toStdString();
        } else {
            const bool boxed = std::any_of(text.begin(), text.end(), [&](const Rect& s) {
                const Rect i = s.intersection(row.ink);
                return !i.isEmpty() && i.height() >= 0.5 * row.ink.height();
            });
            EXPECT_FALSE(boxed) << name << ": " << row.text.toStdString();
        }
    }
}

// The still as a recording `height` pixels high shows it, scaled as a recorder scales it from 1080.
Frame recorded(const Frame& still, int height) {
    const double f = height / 1080.0;
    const QSize size(int(std::lround(still.width() * f / 2)) * 2, int(std::lround(still.height() * f / 2)) * 2);
    return Frame::fromImage(still.image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A light window beside a dark one, text of 12 to 14 pixels on both: each window is read at
// its own ground, its rows apart from the other's on the same height.
TEST(PrivacyScreensTest, LightAndDarkWindowsSideBySideAreEachReadAtSmallSizes) {
    const std::vector<DesktopCase> cases = {
        {"light beside dark, 13 px",
         true,
         {{40, 60, 900, 900}, "DejaVu Sans", 13, false},
         {{960, 60, 920, 900}, "DejaVu Sans", 13, true}},
        {"dark beside light, 12 px",
         true,
         {{30, 80, 880, 860}, "Liberation Sans", 12, true},
         {{940, 80, 950, 860}, "Liberation Sans", 12, false}},
        {"on a light desktop, 14 px",
         false,
         {{40, 60, 900, 900}, "Noto Sans", 14, true},
         {{960, 60, 920, 900}, "DejaVu Serif", 14, false}},
    };
    auto made = PrivacyScanner::create();
    ASSERT_TRUE(made) << made.error().message().toStdString();
    PrivacyScanner& scanner = *made;
    for (const DesktopCase& c : cases) {
        const Frame still = Frame::allocate(1920, 1080);
        drawDesktop(still, c.darkDesktop);
        std::vector<DrawnRow> rows = screens::drawWindow(still, c.left.place, QString::fromLatin1(c.left.face),
                                                         c.left.pixels, c.left.dark, leftRows());
        const auto right = screens::drawWindow(still, c.right.place, QString::fromLatin1(c.right.face), c.right.pixels,
                                               c.right.dark, rightRows());
        rows.insert(rows.end(), right.begin(), right.end());
        ASSERT_EQ(rows.size(), leftRows().size() + rightRows().size()) << c.name;
        expectItemsCoveredAndProseClear(rows, scanner.find(still), c.name);
    }
}

// A dark window on a middle-dark desktop beside a light window, and one alone on the black
// ground of an Area take, also through a 720p recording: the desktop is darker or lighter than
// the window, never its ground, and read at the desktop's polarity the dark window's lines were
// lost. Thin strokes scaled to 720p keep only faint greys on the window's ground, which the
// recogniser's local threshold took for ground.
TEST(PrivacyScreensTest, DarkWindowsAreReadWhateverTheirDesktop) {
    struct GroundCase {
        const char* name;
        QSize still;
        QColor desktop;
        std::optional<WindowSpec> light;
        WindowSpec dark;
        // The height of the recording the still is read through, its lines scaled as a
        // recorder scales them from 1080; 0: the still itself.
        int recorded = 0;
    };
    const std::vector<GroundCase> cases = {
        {"beside a light window on a blue desktop, 13 px",
         {1920, 1080},
         QColor(0x2f, 0x54, 0x78),
         WindowSpec{{60, 160, 760, 620}, "DejaVu Sans", 13, false},
         {{1000, 260, 760, 600}, "DejaVu Sans", 13, true}},
        {"alone on a black ground (an Area take), 13 px",
         {1000, 760},
         QColor(0, 0, 0),
         std::nullopt,
         {{40, 40, 900, 660}, "DejaVu Sans", 13, true}},
        {"alone on a black ground (an Area take) through a 720p recording, 14 px",
         {1000, 760},
         QColor(0, 0, 0),
         std::nullopt,
         {{40, 40, 900, 660}, "Open Sans", 14, true},
         720},
        {"alone on a slate ground (an Area take) through a 720p recording, thin monospace 13 px",
         {1000, 760},
         QColor(0x3b, 0x4a, 0x5c),
         std::nullopt,
         {{40, 40, 900, 660}, "Nimbus Mono PS", 13, true},
         720},
    };
    auto made = PrivacyScanner::create();
    ASSERT_TRUE(made) << made.error().message().toStdString();
    PrivacyScanner& scanner = *made;
    for (const GroundCase& c : cases) {
        const Frame still = Frame::allocate(c.still.width(), c.still.height());
        image::fill(still, Color{c.desktop.redF(), c.desktop.greenF(), c.desktop.blueF(), 1});
        std::vector<DrawnRow> rows;
        std::size_t drawn = 0;
        for (const std::optional<WindowSpec>& w : {c.light, std::optional<WindowSpec>(c.dark)}) {
            if (!w) continue;
            const auto list = w->dark ? leftRows() : rightRows();
            const auto some = screens::drawWindow(still, w->place, QString::fromLatin1(w->face), w->pixels, w->dark, list);
            rows.insert(rows.end(), some.begin(), some.end());
            drawn += list.size();
        }
        ASSERT_EQ(rows.size(), drawn) << c.name;
        // Through a 720p recording text of 14 pixels shrinks to glyphs of about 6, read well
        // only enlarged: the black ground about the window, white once inverted, must not hide
        // them from the measure that enlarges small text.
        const Frame shown = c.recorded ? recorded(still, c.recorded) : still;
        expectItemsCoveredAndProseClear(rows, scanner.find(shown), c.name);
    }
}

// Text of 12 and 13 pixels recorded at 720p: lines 14 pixels apart and a margin of 7 leave no
// ground between the lines nor beside their starts, only beyond their ends. Every line is read
// from its first glyph: the long ones had their starts cut off from their window's panel, and
// an item at the start of its line was read in part or not at all.
TEST(PrivacyScreensTest, LinesPackedCloseInA720pRecordingAreReadFromTheirStart) {
    struct PackedCase {
        const char* name;
        QColor desktop;
        const char* face;
        int pixels;
        bool dark;
    };
    const std::vector<PackedCase> cases = {
        {"a dark window on a light ground, serif 12 px", QColor(0xd3, 0xd7, 0xdb), "Liberation Serif", 12, true},
        {"a dark window on a black ground, 13 px", QColor(0, 0, 0), "Carlito", 13, true},
        {"a light window on a blue ground, 12 px", QColor(0x2f, 0x54, 0x78), "DejaVu Sans", 12, false},
    };
    // Items first on lines long enough that their starts lie far from the ground beyond them.
    const std::vector<RowSpec> list = {
        {"key", {}, "AKIATN7RL35ZVHENYE6X", " (old), replaced on Monday by the one in the vault"},
        {"card", {}, "3752 095898 53096", " (primary), the card the office pays the hotels with"},
        {{}, {}, "Remember to book the large meeting room for the offsite next week.", {}},
        {"e-mail", {}, "ellika.saarinen@corp-mail.example.com", " (primary) for every question on the invoices"},
        {"key", "Key: ", "sk-proj-LL5DPVftGCODEfgF7W1jnz3UKU93SJSu", ". Thanks, and see you on Friday"},
        {{}, {}, "Downloaded 43952648 bytes in 15 seconds from the mirror in Frankfurt", {}},
        {"phone", {}, "+44 20 7946 0958", " is the number of the front desk, open until nine"},
        {"card", {}, "5555 5555 5555 4444", " (backup), kept for the days the primary one fails"},
    };
    auto made = PrivacyScanner::create();
    ASSERT_TRUE(made) << made.error().message().toStdString();
    PrivacyScanner& scanner = *made;
    for (const PackedCase& c : cases) {
        const Frame still = Frame::allocate(1000, 760);
        image::fill(still, Color{c.desktop.redF(), c.desktop.greenF(), c.desktop.blueF(), 1});
        const auto rows = screens::drawWindow(still, {40, 40, 920, 680}, QString::fromLatin1(c.face), c.pixels, c.dark, list);
        ASSERT_EQ(rows.size(), list.size()) << c.name;
        // The first item in a field: its frame leaves no ground above the line's start.
        {
            QImage image = still.image();
            QPainter painter(&image);
            painter.setPen(c.dark ? QColor(80, 80, 90) : QColor(170, 170, 178));
            const Rect& ink = rows.front().ink;
            painter.drawRoundedRect(QRectF(ink.minX() * still.width() - 6, ink.minY() * still.height() - 5,
                                           ink.width() * still.width() + 12, ink.height() * still.height() + 10),
                                    3, 3);
        }
        expectItemsCoveredAndProseClear(rows, scanner.find(recorded(still, 720)), c.name);
    }
}

// Light text on a ground of middle grey (a coloured card, a selection): the ground's brightness
// alone calls it light, and read as dark text on it the title was lost.
TEST(PrivacyScreensTest, LightTextOnAGroundOfMiddleGreyIsRead) {
    QImage image(900, 320, QImage::Format_ARGB32);
    image.fill(QColor(0x30, 0xa0, 0x50));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(60, 100, QStringLiteral("Display at 1920, 0"));
    font.setBold(false);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(60, 200, QStringLiteral("Card 4242 4242 4242 4242"));
    painter.end();
    auto reader = TextRecognizer::create();
    ASSERT_TRUE(reader) << reader.error().message().toStdString();
    QStringList lines;
    for (const RecognizedLine& line : (*reader)->recognize(Frame::fromImage(image))) lines << line.text;
    const QString read = lines.join(u'\n');
    EXPECT_TRUE(read.contains(QStringLiteral("Display at 1920, 0"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("4242 4242 4242 4242"))) << read.toStdString();
}

// `still` as a recording of it at 720p shows it, as the recorder writes it. Empty when the movie
// could not be written or read.
Frame throughA720pMovie(const Frame& still) {
    QTemporaryDir folder;
    return folder.isValid() ? screens::throughMovie(still, 720, folder.filePath(QStringLiteral("take.mp4"))) : Frame{};
}

// `rows` in a window of `face` at 12 px on a dark grey desktop, recorded at 720p and scanned:
// every item is covered and every ordinary row clear.
void expectCoveredThroughA720pMovie(const QString& face, bool darkWindow, const std::vector<RowSpec>& rows) {
    const Frame still = Frame::allocate(1200, 600);
    image::fill(still, Color{0x2b / 255.0, 0x2b / 255.0, 0x2b / 255.0, 1});
    const auto drawn = screens::drawWindow(still, {40, 40, 1100, 520}, face, 12, darkWindow, rows);
    ASSERT_EQ(drawn.size(), rows.size());
    const Frame recorded = throughA720pMovie(still);
    ASSERT_FALSE(recorded.isNull());
    auto made = PrivacyScanner::create();
    ASSERT_TRUE(made) << made.error().message().toStdString();
    expectItemsCoveredAndProseClear(drawn, made->find(recorded), face.toStdString() + " 12 px through 720p");
}

// Card numbers in a light window of 12-pixel monospace recorded at 720p: shrunk to glyphs of
// about 8 pixels and blurred by the encoder, "5536 0586 ..." is first read "... 8586 ..." and
// "5428 ..." as "3428 ...", and the readings of each number alone misread other digits. Read
// again at three sizes, with the digits the engine doubted read as its alternatives, two readings
// agree on each card; the prose between them and an order number that fails the check stay
// clear.
TEST(PrivacyScreensTest, CardsMisreadByOneDigitInA720pRecordingAreCovered) {
    const std::vector<RowSpec> rows = {
        {"card", {}, "5536 0586 6387 8726", " (backup)"},
        {{}, {}, "The design review moved to Thursday.", {}},
        // Card-shaped but failing the check: read again, its "1111" can split into five digits,
        // and two readings alike of a number a digit longer may pass by chance.
        {{}, {}, "Order 4111 1111 1111 1112", {}},
        {"card", {}, "5428 4804 0927 2868", " (backup)"},
        {{}, {}, "Downloaded 53972362 bytes in 11 seconds", {}},
        {"card", "The new one is ", "5575 2662 6493 1099", "; See you"},
        {{}, {}, "Build finished at 2026-07-20 05:22:02", {}},
        {"card", "Card ", "3798 917304 46668", "!"},
        {"card", "Use this: ", "6011313997397501", ";"},
    };
    expectCoveredThroughA720pMovie(QStringLiteral("Nimbus Mono PS"), false, rows);
}

// At 720p the engine gives the digits of small type boxes as tall as two of their close lines:
// a card that failed the check, read again inside such a box, was read with the lines about it,
// as anything. Read again in the rows its ink fills, three cards misread by one digit in a dark
// window of Carlito 12 px are covered. A desktop of the privacy benchmark's kind, a dark window
// beside a light one; its other kinds of item are not this test's.
TEST(PrivacyScreensTest, CardsOfSmallTypeInA720pRecordingAreReadAgainInTheirOwnRows) {
    screens::DesktopSpec spec;
    spec.seed = 1005;
    spec.faces = QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                             QStringLiteral("Liberation Mono"),  QStringLiteral("Nimbus Mono PS"),
                             QStringLiteral("Carlito"),          QStringLiteral("Open Sans"),
                             QStringLiteral("DejaVu Sans")};
    spec.desktop = QColor(0x2b, 0x2b, 0x2b);
    spec.windows = screens::DesktopSpec::Windows::darkBesideLight;
    spec.minPixels = 12;
    spec.maxPixels = 16;
    const screens::DesktopScreen screen = screens::makeDesktop(spec);
    const Frame recorded = throughA720pMovie(screen.still);
    ASSERT_FALSE(recorded.isNull());
    auto made = PrivacyScanner::create();
    ASSERT_TRUE(made) << made.error().message().toStdString();
    std::vector<DrawnRow> rows;
    for (const DrawnRow& row : screen.rows)
        if (row.kind.empty() || (row.face == QStringLiteral("Carlito") && row.kind.rfind("card", 0) == 0))
            rows.push_back(row);
    ASSERT_GE(std::count_if(rows.begin(), rows.end(), [](const DrawnRow& r) { return !r.kind.empty(); }), 3);
    expectItemsCoveredAndProseClear(rows, made->find(recorded), "a desktop through 720p");
}

// Cards of Carlito 12 px in a dark window recorded at 720p, between ordinary lines as close as
// such type packs them, an order number that fails the check among them: read again in their own
// rows, the cards are covered, and the order number stays clear.
TEST(PrivacyScreensTest, CardsOfCarlitoInADarkWindowAt720pAreCoveredAndAnOrderNumberStaysClear) {
    const std::vector<RowSpec> rows = {
        {{}, {}, "Remember to book the large meeting room.", {}},
        {"card", {}, "4983213338075957", " (backup)"},
        {{}, {}, "Order 4111 1111 1111 1112", {}},
        {"card", {}, "6011584200263066", " (primary)"},
        {{}, {}, "Downloaded 53972362 bytes in 11 seconds", {}},
        {"card", "Card ", "4977845955592216", {}},
        {{}, {}, "Build finished at 2026-07-20 05:22:02", {}},
    };
    expectCoveredThroughA720pMovie(QStringLiteral("Carlito"), true, rows);
}

}  // namespace
}  // namespace tessary
