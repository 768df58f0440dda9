#include "effects/PrivacyScanner.h"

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
                const auto box = line.boundingBox(range.start, range.length);
                if (!box || box->isEmpty()) continue;
                const bool oneWord = !QStringView(line.text).mid(range.start, range.length).contains(u' ');
                if (const auto card = cardReadAgain(still, *box, oneWord))
                    spots.push_back({grown(*card, textMarginX, textMarginY), PrivacyTrack::Kind::text});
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

std::optional<Rect> PrivacyScanner::cardReadAgain(const Frame& still, const Rect& box, bool oneWord) {
    // The stretch with room around it: the engine reads a line best with some ground about it,
    // and the first reading may have left out a group at either end. A number read as one word
    // has its ink in the box already; a narrower room keeps the neighbours beside it (a row
    // number, an expiry) out, which the digits-only reading would otherwise run into it.
    const double dy = box.height() * 0.5,
                 dx = box.height() * (oneWord ? 0.5 : 1.5) * still.height() / std::max(1, still.width());
    const Rect region = grown(box, dx, dy);
    // A number that fails its check digit passes it in one reading of ten that misreads a digit
    // of it: a card counts as read only when two readings agree on it.
    std::vector<std::pair<QString, Rect>> passed;
    std::optional<Rect> card;
    using How = TextRecognizer::Rereading;
    for (How how : {How::enlarged, How::digitsOnly, How::binarized}) {
        for (RecognizedLine& line : m_text->reread(still, region, how)) {
            for (const Range& range : cardNumbers(line.text)) {
                const auto at = line.boundingBox(range.start, range.length);
                if (!at || at->minX() >= box.maxX() || box.minX() >= at->maxX()) continue;
                QString number;
                for (QChar c : QStringView(line.text).mid(range.start, range.length))
                    if (c.isLetterOrNumber()) number += c;
                const auto same = std::find_if(passed.begin(), passed.end(), [&](const auto& p) { return p.first == number; });
                if (same != passed.end()) card = box.unionWith(same->second).unionWith(*at);
                else passed.emplace_back(std::move(number), *at);
            }
            line.text.fill(QChar(u' '));
        }
        if (card) break;
    }
    for (auto& p : passed) p.first.fill(QChar(u' '));
    return card;
}

}  // namespace tessary
