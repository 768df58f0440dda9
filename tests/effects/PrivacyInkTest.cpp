#include "effects/InkReach.h"
#include "effects/PrivacyScanner.h"

#include "effects/AnalysisFixtures.h"
#include "platform/vision/TextRecognizer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

namespace tessary {
namespace {

using fixtures::drawTyped;
using fixtures::TypedLine;
using fixtures::TypedScreen;

// The share of `ink` that `box` covers.
double coverage(const Rect& ink, const Rect& box) {
    const Rect i = box.intersection(ink);
    return i.width() * i.height() / (ink.width() * ink.height());
}

// A box that recognition ended short of its glyphs' ink (or started late) is widened to the ink
// on the still: over the rest of the glyph it cuts, and no further than the space before the
// next word; light text on a dark ground as well as dark text on white, beside a window of the
// other polarity.
TEST(InkReachTest, WidensABoxToTheInkOfTheGlyphsItCutsAndStopsAtTheSpace) {
    struct Case {
        const char* name;
        QString text;
        int cutFrom, cutTo;            // the box holds the ink of characters [cutFrom, cutTo), minus a part
        double shortLeft, shortRight;  // how much of the first and last glyph's ink the box misses
        bool dark;
    };
    const std::vector<Case> cases = {
        {"last digit cut before a full stop", "Call 4111 1111 1111 1111. Thanks", 5, 24, 0, 0.7, false},
        {"last digit cut before a comma, dark", "Call 4111 1111 1111 1111, thanks", 5, 24, 0, 0.6, true},
        {"first letter cut", "key AKIAIOSFODNN7EXAMPLE here", 4, 24, 0.6, 0, false},
        {"both ends cut, dark", "use ghp_16C7e42F292c6912E7710c838347Ae178B4a now", 4, 44, 0.5, 0.5, true},
        {"box already whole", "mail jane.doe@example.com today", 5, 25, 0, 0, false},
    };
    for (int px : {13, 20, 28}) {
        for (const Case& c : cases) {
            Frame still = Frame::allocate(900, 120);
            QImage image = still.image();
            // The text's window, and a window of the other polarity right beside it.
            image.fill(c.dark ? QColor(250, 250, 250) : QColor(24, 26, 32));
            QPainter p(&image);
            p.fillRect(QRect(0, 0, 820, 120), c.dark ? QColor(24, 26, 32) : QColor(Qt::white));
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(px);
            p.setFont(font);
            p.setPen(c.dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
            const QFontMetricsF m(font);
            const QPointF at(20, 70);
            p.drawText(at, c.text);
            p.end();
            const auto inkOf = [&](int from, int to) {
                return m.tightBoundingRect(c.text.mid(from, to - from))
                    .translated(at.x() + m.horizontalAdvance(c.text.left(from)), at.y());
            };
            const QRectF ink = inkOf(c.cutFrom, c.cutTo);
            const QRectF first = inkOf(c.cutFrom, c.cutFrom + 1), last = inkOf(c.cutTo - 1, c.cutTo);
            const double x0 = ink.left() + c.shortLeft * first.width(), x1 = ink.right() - c.shortRight * last.width();
            const Rect box(x0 / 900, ink.top() / 120, (x1 - x0) / 900, ink.height() / 120);
            const Rect wide = InkReach::widen(still, box);
            const std::string name = std::string(c.name) + " at " + std::to_string(px) + " px";
            // To the glyphs' outline, but for the faint pixel of their smoothed edge.
            EXPECT_LE(wide.minX() * 900, ink.left() + 1.5) << name;
            EXPECT_GE(wide.maxX() * 900, ink.right() - 1.5) << name;
            // Never into the next word, nor past the mark against the last glyph.
            const QRectF nextWord = inkOf(c.cutTo + 2, c.cutTo + 3), previousWord = inkOf(c.cutFrom - 2, c.cutFrom - 1);
            EXPECT_LT(wide.maxX() * 900, nextWord.left()) << name;
            EXPECT_GT(wide.minX() * 900, previousWord.right()) << name;
            EXPECT_DOUBLE_EQ(wide.minY(), box.minY()) << name;
            EXPECT_DOUBLE_EQ(wide.height(), box.height()) << name;
        }
    }
}

// A box on a ground without ink around it, or over a picture without contrast, stays as it is.
TEST(InkReachTest, LeavesABoxWithoutInkOrContrastAsItIs) {
    Frame still = Frame::allocate(200, 60);
    QImage image = still.image();
    image.fill(QColor(128, 128, 128));
    const Rect box(0.2, 0.2, 0.3, 0.4);
    EXPECT_EQ(InkReach::widen(still, box), box);
    QPainter p(&image);
    p.fillRect(QRect(40, 12, 60, 24), QColor(140, 140, 140));
    p.end();
    EXPECT_EQ(InkReach::widen(still, box), box);
    EXPECT_EQ(InkReach::widen(Frame(), box), box);
}

// The box of what the patterns took from a recognised line reaches the whole item's ink on the
// still, however the recogniser cut it: its box short of the last glyph, a space read where the
// item has none, a first glyph misread as a mark the patterns drop. Ordinary words beside it
// (a label before, the next word or column after) stay clear. Dark text on white, light text
// on a dark window, and light text on a coloured ground, at a movie's small size and larger.
TEST(InkReachTest, ARangeReachesItsItemsInkButNoWordBesideIt) {
    struct Case {
        const char* name;
        QString text;      // as drawn
        QString read;      // as recognised, glyph for glyph: '^' is a space read between two glyphs,
                           // '~' a glyph not read at all, another character stands for the glyph
                           // at its place
        QString item;      // the item in `text`
        QString taken;     // what the patterns took from `read`
        double shortLast;  // how much of the last glyph's ink its box misses
    };
    const std::vector<Case> cases = {
        {"box short of the last digit", "Card 4111 1111 1111 1111  12/28", "Card 4111 1111 1111 1111  12/28",
         "4111 1111 1111 1111", "4111 1111 1111 1111", 0.9},
        {"a space read inside a key", "Key: pk_test_u0z3dqipZ3HMkyf1BoizbcJR (old)",
         "Key: pk_test_u0z3dqipZ3HMkyf^|BoizbcJR (old)", "pk_test_u0z3dqipZ3HMkyf1BoizbcJR", "pk_test_u0z3dqipZ3HMkyf", 0},
        {"a misread first glyph dropped", "Mail j_doe@example.com today", "Mail | doe@example.com today",
         "j_doe@example.com", "doe@example.com", 0},
        {"spaces read on both sides", "Sent to 9c616573e0d00a9bcf762cfcc72a8822a097402e. Thanks",
         "Sent to 9c61657^3e0d00a9bcf76^2cfcc72a8822a097402e. Thanks", "9c616573e0d00a9bcf762cfcc72a8822a097402e",
         "3e0d00a9bcf76", 0.5},
        {"the start of a key not read", "Id: AKIASXRMBW5UZ64AUT3M (old)", "Id: ~~~~~XRMBW5UZ64AUT3M (old)",
         "AKIASXRMBW5UZ64AUT3M", "XRMBW5UZ64AUT3M", 0},
    };
    struct Ground {
        const char* name;
        QColor window, ink;
    };
    const std::vector<Ground> grounds = {{"light", Qt::white, QColor(30, 30, 30)},
                                         {"dark", QColor(24, 26, 32), QColor(215, 220, 210)},
                                         {"coloured", QColor(0x1f, 0x4e, 0x8c), QColor(240, 240, 240)}};
    // Drawn as on the screen, and as a 720p recording of a 1080p screen shows it: smoothly
    // scaled to two thirds, where glyphs of 8 to 12 pixels run together at their edges.
    for (const double scale : {1.0, 2.0 / 3}) {
        for (int px : {9, 13, 18}) {
            if (scale < 1 && px < 12) continue;  // 6 pixels: too small to be read at all
            for (const Ground& g : grounds) {
                for (const Case& c : cases) {
                    Frame still = Frame::allocate(900, 81);
                    QImage image = still.image();
                    image.fill(g.window);
                    QPainter p(&image);
                    QFont font(QStringLiteral("DejaVu Sans"));
                    font.setPixelSize(px);
                    p.setFont(font);
                    p.setPen(g.ink);
                    const QFontMetricsF m(font);
                    const QPointF at(20, 50);
                    p.drawText(at, c.text);
                    p.end();
                    if (scale < 1)
                        still = Frame::fromImage(image.scaled(600, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                    const double pixel = 1 / scale;  // one pixel of the still, in drawn pixels
                    const auto inkOf = [&](qsizetype from, qsizetype length) {
                        return m.tightBoundingRect(c.text.mid(from, length))
                            .translated(at.x() + m.horizontalAdvance(c.text.left(from)), at.y());
                    };
                    const auto unit = [](const QRectF& r) {
                        return Rect(r.x() / 900, r.y() / 81, r.width() / 900, r.height() / 81);
                    };
                    // The recognised line: each glyph's own box, none for a space.
                    RecognizedLine line;
                    qsizetype glyph = 0;
                    for (QChar ch : c.read) {
                        if (ch == u'~') {
                            ++glyph;
                            continue;
                        }
                        const bool inserted = ch == u'^';
                        line.text += inserted ? QChar(u' ') : ch;
                        const bool blank = inserted || ch.isSpace() || c.text[glyph].isSpace();
                        line.boxes.push_back(blank ? Rect() : unit(inkOf(glyph, 1)));
                        if (!inserted) ++glyph;
                    }
                    ASSERT_EQ(glyph, c.text.size()) << c.name;
                    const qsizetype from = line.text.indexOf(c.taken), length = c.taken.size();
                    ASSERT_GE(from, 0) << c.name;
                    Rect& last = line.boxes[std::size_t(from + length - 1)];
                    last = Rect(last.minX(), last.minY(), last.width() * (1 - c.shortLast), last.height());

                    const auto box = InkReach::boxOf(still, line, from, length);
                    ASSERT_TRUE(box) << c.name;
                    const std::string name = std::string(c.name) + ", " + g.name + " at " + std::to_string(px) + " px" +
                                             (scale < 1 ? " in a 720p recording" : "");
                    const qsizetype itemAt = c.text.indexOf(c.item);
                    const QRectF item = inkOf(itemAt, c.item.size());
                    EXPECT_LE(box->minX() * 900, item.left() + 1.5 * pixel) << name;
                    EXPECT_GE(box->maxX() * 900, item.right() - 1.5 * pixel) << name;
                    EXPECT_LE(box->minY() * 81, item.top() + pixel) << name;
                    EXPECT_GE(box->maxY() * 81, item.bottom() - pixel) << name;
                    // The words beside it: their ink stays clear, but for the faint pixel of its edge
                    // that a short box's walk may touch at a movie's small size.
                    const qsizetype before = c.text.lastIndexOf(u' ', itemAt - 2) + 1;
                    qsizetype after = c.text.indexOf(u' ', itemAt + c.item.size()) + 1;
                    while (c.text[after] == u' ') ++after;
                    EXPECT_GT(box->minX() * 900, inkOf(before, itemAt - 1 - before).right() - pixel) << name;
                    EXPECT_LT(box->maxX() * 900, inkOf(after, 1).left() + pixel) << name;
                }
            }
        }
    }
}

// Reading small text, the engine gives some glyphs of a line the rows of the whole stretch it
// read, over the line above and the one below. The range's box keeps to its glyphs' own rows,
// capitals and descenders included, and covers no more than a sliver of the line above; a range
// whose glyphs all have their own boxes, however tall (a bar, a bracket), keeps them.
TEST(InkReachTest, ARangeKeepsToItsGlyphsRowsWhereTheEngineGaveSomeTheWholeStretchs) {
    struct Case {
        const char* name;
        int sharedEvery;  // every n-th glyph of the range has the stretch's rows; 0: none
    };
    const std::vector<Case> cases = {{"every other glyph with the stretch's rows", 2},
                                     {"two glyphs in three", -3},
                                     {"one glyph in five", 5},
                                     {"every glyph its own box", 0}};
    const QString above = QStringLiteral("Open the settings and choose a folder for new recordings.");
    const QString text = QStringLiteral("Contact C29S0BuR0PgWHfR7J6V2ejraJ|pSX39Rp (old)");
    const QString item = QStringLiteral("C29S0BuR0PgWHfR7J6V2ejraJ|pSX39Rp");
    for (const double scale : {1.0, 2.0 / 3}) {
        for (const bool dark : {false, true}) {
            for (const Case& c : cases) {
                const int px = 13;
                Frame still = Frame::allocate(900, 81);
                QImage image = still.image();
                image.fill(dark ? QColor(24, 26, 32) : QColor(Qt::white));
                QPainter p(&image);
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(px);
                p.setFont(font);
                p.setPen(dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
                const QFontMetricsF m(font);
                const QPointF at(20, 50), atAbove(20, 50 - std::ceil(m.lineSpacing()));
                p.drawText(atAbove, above);
                p.drawText(at, text);
                p.end();
                if (scale < 1)
                    still = Frame::fromImage(image.scaled(600, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                const double pixel = 1 / scale;
                const auto inkOf = [&](const QString& line, const QPointF& origin, qsizetype from, qsizetype length) {
                    return m.tightBoundingRect(line.mid(from, length))
                        .translated(origin.x() + m.horizontalAdvance(line.left(from)), origin.y());
                };
                const QRectF aboveInk = inkOf(above, atAbove, 0, above.size());
                const QRectF itemInk = inkOf(text, at, text.indexOf(item), item.size());
                // The stretch's rows: from the middle of the line above to well below the item.
                const double stretchTop = aboveInk.center().y(), stretchBottom = itemInk.bottom() + 0.8 * px;
                RecognizedLine line;
                line.text = text;
                const qsizetype from = text.indexOf(item);
                for (qsizetype i = 0; i < text.size(); ++i) {
                    QRectF r = text[i].isSpace() ? QRectF() : inkOf(text, at, i, 1);
                    const qsizetype k = i - from;
                    const bool inItem = k >= 0 && k < item.size();
                    const bool shared = inItem && c.sharedEvery != 0 &&
                                        (c.sharedEvery > 0 ? k % c.sharedEvery == 0 : k % -c.sharedEvery != 0);
                    if (shared) r = QRectF(r.left(), stretchTop, r.width(), stretchBottom - stretchTop);
                    line.boxes.push_back(r.isNull() ? Rect()
                                                    : Rect(r.x() / 900, r.y() / 81, r.width() / 900, r.height() / 81));
                }
                const auto box = InkReach::boxOf(still, line, from, item.size());
                ASSERT_TRUE(box) << c.name;
                const std::string name = std::string(c.name) + (dark ? ", dark" : ", light") + (scale < 1 ? ", 720p" : "");
                EXPECT_LE(box->minY() * 81, itemInk.top() + pixel) << name;
                EXPECT_GE(box->maxY() * 81, itemInk.bottom() - pixel) << name;
                // Of the line above, at most the faint pixel of its descenders' edge.
                const double overAbove = std::max(0.0, aboveInk.bottom() - box->minY() * 81);
                EXPECT_LT(overAbove, 0.25 * aboveInk.height()) << name;
            }
        }
    }
}

// The largest share of `ink` that one text spot covers.
double coveredBySpot(const Rect& ink, const std::vector<PrivacyTrack::Spot>& spots) {
    double best = 0;
    for (const auto& s : spots)
        if (s.kind == PrivacyTrack::Kind::text) best = std::max(best, coverage(ink, s.rect));
    return best;
}

class PrivacyScanReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = PrivacyScanner::create();
        ASSERT_TRUE(made) << made.error().message().toStdString();
        m_scanner.emplace(std::move(*made));
    }
    // Every group of every line's value is covered on the drawn still.
    void expectEveryGroupCovered(const char* family, int pixels, bool dark, const std::vector<TypedLine>& lines) {
        const TypedScreen d = drawTyped(family, pixels, dark, lines);
        const auto spots = m_scanner->find(d.frame);
        for (std::size_t l = 0; l < lines.size(); ++l)
            for (std::size_t g = 0; g < d.groups[l].size(); ++g)
                EXPECT_GT(coveredBySpot(d.groups[l][g], spots), 0.95)
                    << family << " " << pixels << " px" << (dark ? " dark" : "") << ": group " << g << " of "
                    << lines[l].value.toStdString();
    }
    std::optional<PrivacyScanner> m_scanner;
};

// A year, an order id or a row id right before a card that passes the check digit with the
// card's first three groups: the card is covered to its last group.
TEST_F(PrivacyScanReachTest, ACardAfterANumberThatPassesWithItsFirstGroupsIsCoveredToItsLastGroup) {
    const std::vector<TypedLine> lines = {
        {"Since 2022 ", "4242 4242 4242 4242", " on file"},
        {"1012 ", "4111 1111 1111 1111", "  12/28  123"},
        {"7  2018 ", "5555 5555 5555 4444", "  09/27"},
    };
    for (const auto& [family, pixels, dark] : std::vector<std::tuple<const char*, int, bool>>{
             {"DejaVu Sans", 16, false}, {"Liberation Serif", 20, false}, {"Noto Sans", 18, true}})
        expectEveryGroupCovered(family, pixels, dark, lines);
}

// Numbers right before a full stop or a comma, which the recogniser boxes short of the last
// glyph's ink: every group is covered to its last glyph, and the word after the mark stays
// readable.
TEST_F(PrivacyScanReachTest, ANumberBeforePunctuationIsCoveredToItsLastGlyph) {
    const std::vector<TypedLine> lines = {
        {"Call us on ", "+44 20 7942 9609", ", thanks"},
        {"Or on ", "+44 20 7921 9192", ". Thanks"},
        {"Card on file: ", "4111 1111 1111 1111", ". Next"},
        {"Backup ", "5555 5555 5555 4444", ", then"},
    };
    for (const auto& [family, pixels, dark] : std::vector<std::tuple<const char*, int, bool>>{
             {"DejaVu Sans", 16, false},
             {"DejaVu Sans", 20, true},
             {"DejaVu Sans", 14, true},
             // Read as columns: the last group and the word after it come as a line of their own.
             {"DejaVu Sans Mono", 16, false}}) {
        const TypedScreen d = drawTyped(family, pixels, dark, lines);
        const auto spots = m_scanner->find(d.frame);
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(pixels);
        const QFontMetricsF m(font);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const auto& [before, value, after] = lines[l];
            const std::string name = std::string(family) + " " + std::to_string(pixels) + " px: " + value.toStdString();
            for (std::size_t g = 0; g < d.groups[l].size(); ++g)
                EXPECT_GT(coveredBySpot(d.groups[l][g], spots), 0.95) << name << ", group " << g;
            const Rect last = d.groups[l].back();
            const double lastGlyphX = last.maxX() - m.tightBoundingRect(value.right(1)).width() / 1280;
            EXPECT_GT(coveredBySpot(Rect(lastGlyphX, last.minY(), last.maxX() - lastGlyphX, last.height()), spots), 0.95)
                << name << ", its last glyph";
            // The word after the mark: its ink from its second glyph on stays clear.
            const QString word = after.mid(2);
            const double x = 80 + m.horizontalAdvance(before + value + after.left(3));
            const QRectF ink = m.tightBoundingRect(word.mid(1)).translated(x, 60 + 2 * pixels + l * std::round(pixels * 2.2));
            const Rect next(ink.x() / 1280, ink.y() / d.frame.height(), ink.width() / 1280, ink.height() / d.frame.height());
            EXPECT_LT(coveredBySpot(next, spots), 0.5) << name << ": the word after it was hidden";
        }
    }
}

}  // namespace
}  // namespace tessary
