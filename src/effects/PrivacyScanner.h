#pragma once

#include "document/PrivacyTrack.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/TextRecognizer.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// Finds what must not be seen on one still of a recorded screen: sensitive text (e-mail
// addresses, phone and card numbers, access keys and other long secrets) and faces.
//
// The text read off the still holds the very secrets it finds. It lives only inside find(),
// is never logged or kept, and only rectangles leave: the spots of the still.
//
// find() is slow (text recognition takes seconds on a full screen) and not thread-safe: use
// one scanner per thread. The pattern functions are pure and may run on any thread.
class PrivacyScanner {
public:
    // A stretch of a string, in UTF-16 units.
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // The installed engines: fails when the text or face data is missing.
    static Result<PrivacyScanner, VisionError> create();
    PrivacyScanner(std::unique_ptr<TextRecognizer> text, std::unique_ptr<FaceDetector> faces);
    PrivacyScanner(PrivacyScanner&&) noexcept;
    PrivacyScanner& operator=(PrivacyScanner&&) noexcept;
    ~PrivacyScanner();

    // The spots of one still: sensitive text first (in line and range order), then faces (in
    // the detector's order), as unit-square rectangles grown by a small margin so that the blur
    // covers the glyphs' edges. Never fails: what the engines cannot read gives fewer spots.
    std::vector<PrivacyTrack::Spot> find(const Frame& still);

    // The ten patterns in order of precedence: e-mail address, phone number, card number,
    // Stripe, OpenAI, AWS, GitHub, Slack and Google keys, generic secret. Built once, shared and
    // never changed afterwards; matching on them is safe from any thread.
    static const std::vector<QRegularExpression>& patterns();
    // The parts of one line of text that hold sensitive text, in the order they were accepted:
    // each pattern's matches in turn, with its extra test, skipping any overlapping a part
    // accepted before (so the earlier pattern wins). A card number is looked for in every
    // stretch of a run of digit groups that starts and ends on a group boundary, so a number
    // beside its expiry or in a table row is found. The number patterns read a word of
    // digits with a few look-alike letters in it ("411l") as the digits it shows, so a number in
    // groups is found whole.
    static std::vector<Range> sensitiveRanges(const QString& text);
    // A card or phone number or an e-mail address that recognition split over two lines read
    // one after the other (where the line wraps, or where the engine cut one line in two): the
    // ranges of `first` + " " + `second` that run over the join, found by the rules of
    // sensitiveRanges() on the two read together. A part at or before first.size() lies on the
    // first line; a part after it, less first.size() + 1, on the second.
    static std::vector<Range> sensitiveRangesAcross(const QString& first, const QString& second);
    // The lines that may go on where line `l` ends: the next in reading order (a wrapped line),
    // and the nearest that starts right after it on the same row (the engine reads a row as
    // columns now and then). At most two, without repeats.
    static std::vector<std::size_t> linesAfter(const std::vector<RecognizedLine>& lines, std::size_t l);
    // The card numbers of one line alone, by the card rule of sensitiveRanges().
    static std::vector<Range> cardNumbers(const QString& text);
    // A card number's letters and digits as read, without the spaces or dashes between its groups.
    static QString cardCharacters(QStringView number);
    // The stretches of one line that are laid out as a card number (its groups, or its digits
    // joined) but fail the check digit and hold nothing sensitiveRanges() reports: a single
    // misread digit does that, so they are worth reading again before they are shown.
    static std::vector<Range> unconfirmedCardNumbers(const QString& text);
    // Whether a string of 13 to 19 digits passes the card-number check digit test (ISO/IEC
    // 7812-1); a character that is not an ASCII digit counts as 0.
    static bool luhn(QStringView digits);

private:
    // Where a card number lies when the stretch at `box` of `still`, which failed the check
    // digit as first read, passes it when read again other ways and sizes, two of them alike (a
    // reading that passes once one digit the engine was unsure of is read as its alternative
    // counts as one): the first reading's box widened to the new ones. Nothing otherwise.
    // `oneWord`: the stretch was read as a single word, so its box holds all of its ink.
    // `first`: the stretch's characters as first read.
    std::optional<Rect> cardReadAgain(const Frame& still, const Rect& box, bool oneWord, QStringView first);

    std::unique_ptr<TextRecognizer> m_text;
    std::unique_ptr<FaceDetector> m_faces;
};

}  // namespace tessary
