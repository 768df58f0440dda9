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
// read, over the line above and the one below, or boxes every glyph a few rows taller than its
// ink, over the blank rows below. The range's box keeps to its glyphs' own rows, capitals and descenders included, and
// covers no more than a sliver of the line above; a range whose glyphs all have their own
// boxes, however tall (a bar, a bracket), keeps them.
TEST(InkReachTest, ARangeKeepsToItsGlyphsRowsWhereTheEngineGaveSomeTheWholeStretchs) {
    struct Case {
        const char* name;
        int sharedEvery;  // every n-th glyph of the range has the stretch's rows; 0: none
        int taller = 0;   // rows every glyph's box has below its ink
    };
    const std::vector<Case> cases = {{"every other glyph with the stretch's rows", 2},
                                     {"two glyphs in three", -3},
                                     {"one glyph in five", 5},
                                     {"every glyph its own box", 0},
                                     {"every glyph boxed taller than its ink", 0, 4}};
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
                    if (inItem && !r.isNull()) r.adjust(0, 0, 0, c.taller);
                    line.boxes.push_back(r.isNull() ? Rect()
                                                    : Rect(r.x() / 900, r.y() / 81, r.width() / 900, r.height() / 81));
                }
                const auto box = InkReach::boxOf(still, line, from, item.size());
                ASSERT_TRUE(box) << c.name;
                const std::string name = std::string(c.name) + (dark ? ", dark" : ", light") + (scale < 1 ? ", 720p" : "");
                EXPECT_LE(box->minY() * 81, itemInk.top() + pixel) << name;
                EXPECT_GE(box->maxY() * 81, itemInk.bottom() - pixel) << name;
                // Nor more than the faint pixels of the item's own edge.
                EXPECT_GE(box->minY() * 81, itemInk.top() - 2 * pixel) << name;
                EXPECT_LE(box->maxY() * 81, itemInk.bottom() + 2 * pixel) << name;
                // Of the line above, at most the faint pixel of its descenders' edge.
                const double overAbove = std::max(0.0, aboveInk.bottom() - box->minY() * 81);
                EXPECT_LT(overAbove, 0.25 * aboveInk.height()) << name;
            }
        }
    }
}

// The columns [first, last] that `text` inks in `font`, drawn from x = 0.
std::pair<int, int> inkSpan(const QString& text, const QFont& font) {
    QImage scratch(600, 60, QImage::Format_ARGB32);
    scratch.fill(Qt::white);
    QPainter p(&scratch);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(20, 40), text);
    p.end();
    int first = -1, last = -1;
    for (int c = 0; c < scratch.width(); ++c)
        for (int r = 0; r < scratch.height(); ++r)
            if (qGray(scratch.pixel(c, r)) < 200) {
                if (first < 0) first = c - 20;
                last = c - 20;
                break;
            }
    return {first, last};
}

// A line drawn word by word on a still 600 x 60, and read as the recogniser reads it: each glyph
// boxed over the columns it adds to the ink of the glyphs before it, in the rows of the line.
struct DrawnLine {
    Frame still = Frame::allocate(600, 60);
    QImage image = still.image();
    QPainter painter{&image};
    RecognizedLine line;
    static constexpr double baseline = 36;

    explicit DrawnLine(bool dark) {
        image.fill(dark ? QColor(30, 32, 40) : QColor(Qt::white));
        painter.setPen(dark ? QColor(200, 205, 210) : QColor(30, 30, 30));
    }
    // Draws `text` from x, read as a word of its own unless `joined`.
    void add(const QString& text, const QFont& font, double x, bool joined = false) {
        painter.setFont(font);
        painter.drawText(QPointF(x, baseline), text);
        if (!line.text.isEmpty() && !joined) {
            line.text += u' ';
            line.boxes.emplace_back();
        }
        int end = inkSpan(text.left(1), font).first;
        for (qsizetype i = 0; i < text.size(); ++i) {
            line.text += text[i];
            // After a space, from the glyph's own ink.
            if (i > 0 && text[i - 1].isSpace())
                end = int(QFontMetricsF(font).horizontalAdvance(text.left(i))) + inkSpan(text.mid(i, 1), font).first;
            const int start = end;
            end = std::max(end, inkSpan(text.left(i + 1), font).second + 1);
            line.boxes.push_back(
                text[i].isSpace() ? Rect() : Rect((x + start) / 600, (baseline - 10) / 60, (end - start) / 600.0, 13.0 / 60));
        }
    }
};

// Small type blurred by scaling and a movie's encoding runs its glyphs together: no column of
// a key's ink is blank, but for the single columns where the recogniser read spaces inside it.
// The range the patterns took from its first piece reaches the pieces after it, and no word
// beside it across a real space. Dark text on white and light text on a dark window.
TEST(InkReachTest, AKeyOfGlyphsRunTogetherReachesThePiecesASpaceWasReadBetween) {
    const QStringList pieces = {QStringLiteral("7353fd80f47576359"), QStringLiteral("8d41c7"),
                                QStringLiteral("702e12dc207d7f2bd")};
    const QString after = QStringLiteral(", then");
    for (const bool dark : {false, true}) {
        DrawnLine d(dark);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(13);
        QFont packed = font;
        packed.setLetterSpacing(QFont::AbsoluteSpacing, -2);
        const QFontMetricsF m(font);
        d.add(QStringLiteral("Sent to"), font, 20);
        // Each piece one run of touching glyphs, one blank column between two pieces.
        const double keyStart = std::round(20 + m.horizontalAdvance(QStringLiteral("Sent to ")));
        double keyEnd = keyStart;
        for (const QString& piece : pieces) {
            const auto [first, last] = inkSpan(piece, packed);
            const double x = piece == pieces.front() ? keyStart : keyEnd + 1 - first;
            d.add(piece, packed, x);
            keyEnd = x + last + 1;
        }
        d.add(after, font, keyEnd + 1 - inkSpan(after, font).first, true);
        d.painter.end();
        const qsizetype from = d.line.text.indexOf(pieces.front());
        const auto box = InkReach::boxOf(d.still, d.line, from, pieces.front().size());
        ASSERT_TRUE(box);
        const std::string name = dark ? "dark" : "light";
        EXPECT_LE(box->minX() * 600, keyStart + 1) << name;
        EXPECT_GE(box->maxX() * 600, keyEnd - 1) << name;
        // "to" before it and "then" after the comma stay clear.
        EXPECT_GT(box->minX() * 600, 20 + m.horizontalAdvance(QStringLiteral("Sent to"))) << name;
        EXPECT_LT(box->maxX() * 600, keyEnd + 1 + m.horizontalAdvance(QStringLiteral(", "))) << name;
    }
}

// Before a comma or a full stop the engine may box the last glyph over the glyph before it and
// hand its ink to the mark, whose box then holds both; a narrow 1 before the last glyph leaves
// a gap wider than those between the others, which the walk over the glyphs' ink does not
// cross. The range is covered to its last glyph, the mark may be taken in, and the words beside
// it stay clear. The same for a bracket that took the first glyph after it.
TEST(InkReachTest, AMarkWhoseBoxTookAnEndGlyphHandsItBack) {
    struct Case {
        const char* name;
        QString before, item, after;  // as drawn
        bool markAfter;               // the mark is the first of `after`; else the item's own first
    };
    const std::vector<Case> cases = {
        {"a comma after a phone", "one is", "+44 20 7946 8219", ", or call.", true},
        {"a full stop after a card", "paid with", "5555 5555 5555 4444", ". Thanks", true},
        {"a bracket before a phone", "call", "(416) 555-0191", " today", false},
    };
    constexpr int wider = 3;  // the columns the gap before the end glyph is wider by
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            DrawnLine d(dark);
            QFont font(QStringLiteral("Open Sans"));
            font.setPixelSize(14);
            const QFontMetricsF m(font);
            const QString whole = c.before + QStringLiteral(" ") + c.item + c.after;
            const qsizetype itemAt = c.before.size() + 1;
            // The range the patterns took: the item, or the phone after its bracket.
            const qsizetype from = c.markAfter ? itemAt : itemAt + 1;
            const qsizetype length = c.item.size() - (from - itemAt);
            // Drawn in two parts, the second a few columns further on: from the end glyph on,
            // or from the glyph after the first one.
            const qsizetype split = c.markAfter ? from + length - 1 : from + 1;
            d.add(whole.left(split), font, 20);
            d.add(whole.mid(split), font, 20 + wider + std::round(m.horizontalAdvance(whole.left(split))), true);
            d.painter.end();
            // The end glyph boxed over its neighbour in the range, the mark's box over both of theirs.
            const qsizetype end = c.markAfter ? from + length - 1 : from;
            const qsizetype mark = c.markAfter ? end + 1 : end - 1, neighbour = c.markAfter ? end - 1 : end + 1;
            Rect& endBox = d.line.boxes[std::size_t(end)];
            const Rect near = d.line.boxes[std::size_t(neighbour)];
            d.line.boxes[std::size_t(mark)] = endBox.unionWith(d.line.boxes[std::size_t(mark)]);
            endBox = Rect(c.markAfter ? near.maxX() - 0.4 * near.width() : near.minX() - 0.1 * near.width(), near.minY(),
                          0.5 * near.width(), near.height());

            const auto box = InkReach::boxOf(d.still, d.line, from, length);
            ASSERT_TRUE(box) << c.name;
            const std::string name = std::string(c.name) + (dark ? ", dark" : ", light");
            // The ink of the range: the second part's columns lie `wider` further on.
            const int left = 20 + int(m.horizontalAdvance(whole.left(from))) + inkSpan(whole.mid(from, 1), font).first;
            const int right = 20 + wider + inkSpan(whole.left(itemAt + c.item.size()), font).second;
            EXPECT_LE(box->minX() * 600, left + 1) << name;
            EXPECT_GE(box->maxX() * 600, right) << name;
            // The words beside it stay clear.
            const qsizetype next = whole.indexOf(u' ', itemAt + c.item.size()) + 1;
            EXPECT_LT(box->maxX() * 600,
                      20 + wider + m.horizontalAdvance(whole.left(next)) + inkSpan(whole.mid(next, 1), font).first)
                << name;
            EXPECT_GT(box->minX() * 600, 20 + inkSpan(c.before, font).second) << name;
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
