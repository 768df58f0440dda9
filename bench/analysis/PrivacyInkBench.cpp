// How much of a number's ink before a full stop or a comma the text spots cover: with the
// recogniser's boxes as they are (each line's ranges boxed as read), and with the scanner's own
// spots (PrivacyScanner::find: boxes reached to their ink on the still, lines that go on one
// another read together).
// Stills of 1280 pixels wide, light and dark, text of 12 to 28 pixels, each line a phone or card
// number followed by "." or "," and a word. A number counts as covered when spots (grown by the
// scanner's margins) cover 95 % of every group and of its last glyph, partly when of some; a
// spot that covers half the ink of the following word from its second glyph on counts as a
// hidden word. The faces the reach was looked at on and held-out faces are printed apart.
// Run pinned: `taskset -c 0 bench_privacy_ink`; `--list` names each number not covered whole.

#include "effects/PrivacyScanner.h"
#include "platform/vision/TextRecognizer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace tessary;

namespace {

// The scanner's margins around a text spot, in the unit square.
Rect grown(const Rect& r) { return {r.minX() - 0.004, r.minY() - 0.006, r.width() + 0.008, r.height() + 0.012}; }

double coverage(const Rect& ink, const std::vector<Rect>& boxes) {
    double best = 0;
    for (const Rect& b : boxes) {
        const Rect i = b.intersection(ink);
        best = std::max(best, i.width() * i.height() / (ink.width() * ink.height()));
    }
    return best;
}

bool listing = false;

struct Tally {
    int items = 0, whole = 0, partly = 0, hiddenWords = 0;
};

struct Line {
    QString before, value, after;
    std::vector<Rect> groups;
    Rect lastGlyph, nextWord;
};

void measure(const char* family, int pixels, bool dark, std::mt19937& random, Tally& asRead, Tally& reached) {
    const int width = 1280, count = 8, height = std::max(720, int(60 + 3 * pixels + count * std::round(pixels * 2.2)));
    Frame still = Frame::allocate(width, height);
    QImage image = still.image();
    image.fill(dark ? QColor(18, 20, 26) : QColor(Qt::white));
    QPainter p(&image);
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
    const QFontMetricsF m(font);
    const auto unit = [&](const QRectF& r) {
        return Rect(r.x() / width, r.y() / height, r.width() / width, r.height() / height);
    };
    std::vector<Line> lines;
    double y = 60 + 2 * pixels;
    for (int i = 0; i < count; ++i) {
        Line line;
        const auto digits = [&](int n) {
            QString s;
            for (int k = 0; k < n; ++k) s += QChar(u'0' + int(random() % 10));
            return s;
        };
        if (i % 2 == 0) {
            line.before = QStringLiteral("Call us on ");
            line.value = QStringLiteral("+44 20 79%1 %2").arg(digits(2), digits(4));
        } else {
            QString d = QStringLiteral("4") + digits(14);
            for (int c = 0; c < 10; ++c)
                if (PrivacyScanner::luhn(d + QChar(u'0' + c))) {
                    d += QChar(u'0' + c);
                    break;
                }
            line.before = QStringLiteral("Card on file: ");
            line.value = d.left(4) + u' ' + d.mid(4, 4) + u' ' + d.mid(8, 4) + u' ' + d.mid(12);
        }
        line.after = (random() % 2 ? QStringLiteral(", ") : QStringLiteral(". ")) + QStringLiteral("thanks");
        p.drawText(QPointF(80, y), line.before + line.value + line.after);
        qsizetype from = 0;
        for (const QString& group : line.value.split(u' ')) {
            line.groups.push_back(unit(
                m.tightBoundingRect(group).translated(80 + m.horizontalAdvance(line.before + line.value.left(from)), y)));
            from += group.size() + 1;
        }
        const double end = 80 + m.horizontalAdvance(line.before + line.value);
        line.lastGlyph = unit(
            m.tightBoundingRect(line.value.right(1)).translated(end - m.horizontalAdvance(line.value.right(1)), y));
        line.nextWord = unit(
            m.tightBoundingRect(QStringLiteral("hanks")).translated(end + m.horizontalAdvance(line.after.left(3)), y));
        lines.push_back(line);
        y += std::round(pixels * 2.2);
    }
    p.end();
    static auto recognizer = TextRecognizer::create();
    if (!recognizer) {
        std::fprintf(stderr, "no text recognition: %s\n", qPrintable(recognizer.error().message()));
        std::exit(1);
    }
    std::vector<Rect> plain, wide;
    for (const RecognizedLine& read : (*recognizer)->recognize(still))
        for (const auto& r : PrivacyScanner::sensitiveRanges(read.text))
            if (const auto box = read.boundingBox(r.start, r.length)) plain.push_back(grown(*box));
    static auto scanner = PrivacyScanner::create();
    for (const auto& spot : scanner->find(still))
        if (spot.kind == PrivacyTrack::Kind::text) wide.push_back(spot.rect);
    for (const Line& line : lines)
        for (auto [boxes, tally] : {std::pair{&plain, &asRead}, std::pair{&wide, &reached}}) {
            int covered = 0;
            for (const Rect& g : line.groups) covered += coverage(g, *boxes) > 0.95;
            const bool last = coverage(line.lastGlyph, *boxes) > 0.95;
            ++tally->items;
            if (listing && tally == &reached && !(covered == int(line.groups.size()) && last))
                std::printf("  %s %d px%s: %s, %d of %zu groups, last glyph %.2f\n", family, pixels, dark ? " dark" : "",
                            qPrintable(line.value), covered, line.groups.size(), coverage(line.lastGlyph, *boxes));
            if (covered == int(line.groups.size()) && last) ++tally->whole;
            else if (covered > 0) ++tally->partly;
            tally->hiddenWords += coverage(line.nextWord, *boxes) >= 0.5;
        }
}

void run(const char* name, const std::vector<const char*>& faces) {
    std::mt19937 random(11);
    Tally asRead, reached;
    for (const char* face : faces)
        for (int pixels : {12, 14, 16, 20, 24, 28})
            for (bool dark : {false, true}) measure(face, pixels, dark, random, asRead, reached);
    for (auto [how, t] : {std::pair{"boxes as read", &asRead}, std::pair{"the scanner's spots", &reached}})
        std::printf("%s, %s: %d numbers, covered whole %d (%.1f %%), partly %d, missed %d; following words hidden %d\n",
                    name, how, t->items, t->whole, 100.0 * t->whole / t->items, t->partly, t->items - t->whole - t->partly,
                    t->hiddenWords);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    listing = app.arguments().contains(QStringLiteral("--list"));
    run("looked-at faces", {"DejaVu Sans", "Liberation Serif", "Noto Sans", "Inter", "DejaVu Sans Mono", "Liberation Sans",
                            "FreeSerif", "Go", "Carlito", "Nimbus Roman"});
    run("held-out faces", {"DejaVu Serif", "Caladea", "C059", "Hack", "FreeMono", "Cantarell", "Nimbus Sans"});
    return 0;
}
