#include "effects/PrivacyScanner.h"

#include "effects/CardAlternatives.h"
#include "effects/InkReach.h"

#include <algorithm>

namespace tessary {

namespace {

// Margins around what was found, in the unit square: text boxes hug the glyphs, face boxes
// the features, and a blur needs a little room beyond both.
constexpr double textMarginX = 0.004, textMarginY = 0.006;
constexpr double faceMarginX = 0.01, faceMarginY = 0.015;

Rect grown(const Rect& r, double dx, double dy) {
    return {r.minX() - dx, r.minY() - dy, r.width() + 2 * dx, r.height() + 2 * dy};
}

// `box` widened to the columns of `read` (a reading of the same stretch again), on box's own
// rows: a line read alone, enlarged, now and then gives a glyph a box that reaches into the
// line below, whose text must stay clear.
Rect alongRow(const Rect& box, const Rect& read) {
    const double left = std::min(box.minX(), read.minX()), right = std::max(box.maxX(), read.maxX());
    return {left, box.minY(), right - left, box.height()};
}

// Whether two readings that each pass the check digit show the same card number: they agree on
// every digit both read as a digit, where one read a look-alike letter ("5S7S") the other may
// show its digit.
bool sameCard(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && a[i].isDigit() && b[i].isDigit()) return false;
    return true;
}

}  // namespace

Result<PrivacyScanner, VisionError> PrivacyScanner::create() {
    auto text = TextRecognizer::create();
    if (!text) return text.error();
    auto faces = FaceDetector::create();
    if (!faces) return faces.error();
    return PrivacyScanner(std::move(*text), std::move(*faces));
}

PrivacyScanner::PrivacyScanner(std::unique_ptr<TextRecognizer> text, std::unique_ptr<FaceDetector> faces)
    : m_text(std::move(text)), m_faces(std::move(faces)) {}
PrivacyScanner::PrivacyScanner(PrivacyScanner&&) noexcept = default;
PrivacyScanner& PrivacyScanner::operator=(PrivacyScanner&&) noexcept = default;
PrivacyScanner::~PrivacyScanner() = default;

std::vector<PrivacyTrack::Spot> PrivacyScanner::find(const Frame& still) {
    std::vector<PrivacyTrack::Spot> spots;
    if (still.isNull()) return spots;
    if (m_text) {
        std::vector<RecognizedLine> lines = m_text->recognize(still);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            RecognizedLine& line = lines[l];
            for (const Range& range : sensitiveRanges(line.text)) {
                const auto box = InkReach::boxOf(still, line, range.start, range.length);
                if (!box || box->isEmpty()) continue;
                spots.push_back({grown(*box, textMarginX, textMarginY), PrivacyTrack::Kind::text});
            }
            const qsizetype join = line.text.size();
            for (const std::size_t next : linesAfter(lines, l))
                for (const Range& r : sensitiveRangesAcross(line.text, lines[next].text))
                    for (const auto& box : {InkReach::boxOf(still, line, r.start, join - r.start),
                                            InkReach::boxOf(still, lines[next], 0, r.start + r.length - join - 1)})
                        if (box && !box->isEmpty())
                            spots.push_back({grown(*box, textMarginX, textMarginY), PrivacyTrack::Kind::text});
            // One misread digit fails a card's check digit and would leave it in the clear;
            // only such stretches are read again, so a still costs no more without them.
            for (const Range& range : unconfirmedCardNumbers(line.text)) {
                // Where its ink is: small type read at 720p is given boxes as tall as two lines,
                // and a stretch read again with the lines about it is read as anything.
                const auto box = InkReach::boxOf(still, line, range.start, range.length);
                if (!box || box->isEmpty()) continue;
                const QStringView stretch = QStringView(line.text).mid(range.start, range.length);
                QString first = cardCharacters(stretch);
                if (const auto card = cardReadAgain(still, *box, !stretch.contains(u' '), first))
                    spots.push_back({grown(*card, textMarginX, textMarginY), PrivacyTrack::Kind::text});
                first.fill(QChar(u' '));
            }
        }
        // What was read goes no further than these loops; overwrite it before its memory
        // returns to the allocator.
        for (RecognizedLine& line : lines) line.text.fill(QChar(u' '));
    }
    if (m_faces) {
        for (const Rect& face : m_faces->detect(still))
            spots.push_back({grown(face, faceMarginX, faceMarginY), PrivacyTrack::Kind::face});
    }
    return spots;
}

QString PrivacyScanner::cardCharacters(QStringView number) {
    QString characters;
    for (QChar c : number)
        if (c.isLetterOrNumber()) characters += c;
    return characters;
}

std::optional<Rect> PrivacyScanner::cardReadAgain(const Frame& still, const Rect& box, bool oneWord, QStringView first) {
    // The stretch with room around it: the engine reads a line best with some ground about it,
    // and the first reading may have left out a group at either end. A number read as one word
    // has its ink in the box already; a narrower room keeps the neighbours beside it (a row
    // number, an expiry) out, which the digits-only reading would otherwise run into it.
    const double dy = box.height() * 0.5,
                 dx = box.height() * (oneWord ? 0.5 : 1.5) * still.height() / std::max(1, still.width());
    const Rect region = grown(box, dx, dy);
    // A number that fails its check digit passes it in one reading of ten that misreads a digit
    // of it: a card counts as read only when two readings agree on it. A reading that fails the
    // check but passes it with one digit the engine was unsure of read as the engine's own
    // alternative counts as a reading of that number (alone it boxed order numbers whose 1 was
    // read as 7 and another 1 weighed as 7). Two such readings are not enough: read the same
    // size plain and with the digits alone, a line gives the same doubts, and an order number
    // whose 1 the engine weighed as 4 twice so passes twice.
    struct Reading {
        QString number;
        Rect at;
        bool fixed;
    };
    std::vector<Reading> readings;
    std::optional<Rect> card;
    auto add = [&](QString number, const Rect& at, bool fixed) {
        // A first reading as long as most cards, unchanged with more beside it: the room about
        // the stretch took in a neighbour's ink ("Order 2738 ..." read "22738 ..."), and the
        // number itself, read the same again, still fails. (Shorter, the first reading may have
        // lost a digit the new one gives back.)
        if (first.size() >= 16 && number.size() > first.size() && number.contains(first)) {
            number.fill(QChar(u' '));
            return;
        }
        const auto same = std::find_if(readings.begin(), readings.end(),
                                       [&](const Reading& r) { return !(r.fixed && fixed) && sameCard(r.number, number); });
        if (same == readings.end()) return readings.push_back({std::move(number), at, fixed});
        card = alongRow(box, same->at.unionWith(at));
        number.fill(QChar(u' '));
    };
    // Three times larger, glyphs of 13 pixels stand as tall as the engine reads best; four
    // and five times, the glyphs of 6 to 8 pixels that such text keeps in a 720p recording.
    // Read so small, a number is misread now one way, now another: each size and each way of
    // reading misreads other digits, and they agree on the true ones.
    using How = TextRecognizer::Rereading;
    for (const double scale : {3.0, 4.0, 5.0}) {
        for (const How how : {How::enlarged, How::digitsOnly, How::binarized}) {
            for (RecognizedLine& line : m_text->reread(still, region, how, scale)) {
                const auto overlapping = [&](const Range& range) -> std::optional<Rect> {
                    const auto at = line.boundingBox(range.start, range.length);
                    if (!at || at->minX() >= box.maxX() || box.minX() >= at->maxX()) return std::nullopt;
                    return at;
                };
                for (const Range& range : cardNumbers(line.text)) {
                    const auto at = overlapping(range);
                    if (!at) continue;
                    add(cardCharacters(QStringView(line.text).mid(range.start, range.length)), *at, false);
                }
                for (const Range& range : unconfirmedCardNumbers(line.text))
                    if (const auto at = overlapping(range))
                        if (auto fixed = CardAlternatives::fixedNumber(line, range)) add(std::move(*fixed), *at, true);
                line.text.fill(QChar(u' '));
                for (RecognizedLine::Alternative& a : line.alternatives) a.character = QChar(u' ');
            }
            if (card) break;
        }
        if (card) break;
    }
    for (Reading& r : readings) r.number.fill(QChar(u' '));
    return card;
}

}  // namespace tessary
