/*
 * Tries each likely alternative digit on its own in a copy of the stretch and asks PrivacyScanner
 * whether a card number now shows there. The digit read is put back before the next try, so two
 * changes are never combined. The first number found is kept and later ones are only compared with
 * it.
 */
#include "effects/CardAlternatives.h"

namespace tessary {

std::optional<QString> CardAlternatives::fixedNumber(const RecognizedLine& line, const PrivacyScanner::Range& range) {
    if (range.start < 0 || range.length <= 0 || range.start + range.length > line.text.size()) return std::nullopt;
    std::optional<QString> fixed;
    bool several = false;
    QString changed = line.text.mid(range.start, range.length);
    for (const RecognizedLine::Alternative& a : line.alternatives) {
        // From a position in the line to one in the stretch: 14 with a range starting at 10 gives
        // 4.
        const qsizetype at = a.at - range.start;
        if (at < 0 || at >= changed.size() || a.probability < leastProbability) continue;
        const QChar read = changed[at];
        if (!read.isDigit() || !a.character.isDigit()) continue;
        changed[at] = a.character;
        // The card the change makes holds the changed digit: a card found beside it in the
        // stretch was there before the change.
        for (const PrivacyScanner::Range& card : PrivacyScanner::cardNumbers(changed)) {
            if (card.start > at || card.start + card.length <= at) continue;
            QString number = PrivacyScanner::cardCharacters(QStringView(changed).mid(card.start, card.length));
            if (!fixed) {
                fixed = std::move(number);
                continue;
            }
            // Finding the same number again does no harm; one different number makes the result
            // empty.
            several = several || *fixed != number;
            number.fill(QChar(u' '));
        }
        changed[at] = read;
    }
    changed.fill(QChar(u' '));
    if (several && fixed) fixed->fill(QChar(u' '));
    return several ? std::nullopt : fixed;
}

}  // namespace tessary
