#pragma once

#include "effects/PrivacyScanner.h"
#include "platform/vision/TextRecognizer.h"

#include <QString>

#include <optional>

namespace tessary {

// A card number read with one digit wrong fails its check digit. Recognition often knows which
// digit it was unsure of and what else it might be: the number is taken as a card when putting
// one such alternative in place of the digit it was weighed against makes it pass, and every
// such change that passes gives the same number. Alternatives the engine found unlikely are not
// tried, so a number that is clearly read and fails the check (an order number) stays as it is:
// any number passes after some change of one digit.
class CardAlternatives {
public:
    // The least probability (0 to 1) of an alternative tried in place of a digit.
    static constexpr float leastProbability = 0.1f;

    // The letters and digits of the one card number that the stretch `range` of `line` (laid
    // out as a card number and failing the check digit as read) shows once one digit is
    // replaced by an alternative of `line.alternatives`; nothing when no change, or changes to
    // different numbers, pass.
    static std::optional<QString> fixedNumber(const RecognizedLine& line, const PrivacyScanner::Range& range);
};

}  // namespace tessary
