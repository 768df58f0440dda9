// Which card-shaped numbers that fail the check digit are taken for cards once one digit is read
// as the alternative the recogniser weighed for it.
#include "effects/CardAlternatives.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A line as the recogniser gives it: the text, and the alternatives it weighed for some of its
// characters (boxes play no part here).
RecognizedLine lineOf(const QString& text, std::vector<RecognizedLine::Alternative> alternatives) {
    RecognizedLine line;
    line.text = text;
    line.boxes.resize(std::size_t(text.size()));
    line.alternatives = std::move(alternatives);
    return line;
}

TEST(CardAlternativesTest, OneDigitTheEngineDoubtedMakesACardOnlyWhenItsAlternativePassesAlone) {
    struct Case {
        const char* name;
        QString text;  // the whole line; the stretch tried is its first card-shaped failing one
        std::vector<RecognizedLine::Alternative> alternatives;
        std::optional<QString> card;
    };
    const auto alt = [](qsizetype at, char16_t c, float p) { return RecognizedLine::Alternative{at, QChar(c), p}; };
    const std::vector<Case> cases = {
        // 0586 read 6586 (a 720p recording): of the two digits weighed for its 6, only 0 passes.
        {"the one passing alternative of a doubted digit",
         "5536 6586 6387 8726 (backup)",
         {alt(5, u'8', 0.40f), alt(5, u'0', 0.13f)},
         QStringLiteral("5536058663878726")},
        {"a joined number", "Use 6611313997397501;", {alt(5, u'0', 0.35f)}, QStringLiteral("6011313997397501")},
        {"a number in groups of 4-6-5", "Card 3798 917304 46666!", {alt(21, u'8', 0.3f)}, QStringLiteral("379891730446668")},
        // Decoys: an order number read clearly stays as read, however few changes would pass.
        {"a crisp order number, no doubt", "Order 4111 1111 1111 1112 shipped", {}, std::nullopt},
        {"an alternative the engine found unlikely", "Order 4111 1111 1111 1112 shipped", {alt(24, u'1', 0.05f)}, std::nullopt},
        {"two doubted digits that pass to different numbers",
         "Order 4111 1111 1111 1112 shipped",
         {alt(24, u'1', 0.3f), alt(6, u'8', 0.3f)},
         std::nullopt},
        {"an alternative that still fails", "Order 4111 1111 1111 1112 shipped", {alt(24, u'7', 0.6f)}, std::nullopt},
        {"a letter weighed for a digit", "Order 4111 1111 1111 1112 shipped", {alt(24, u'l', 0.6f)}, std::nullopt},
        {"a digit weighed for a letter beside the number",
         "Order 4111 1111 1111 1112 shipped",
         {alt(26, u'1', 0.9f)},
         std::nullopt},
        {"an alternative outside the stretch", "Order 4111 1111 1111 1112 shipped", {alt(2, u'1', 0.9f)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const RecognizedLine line = lineOf(c.text, c.alternatives);
        const auto failing = PrivacyScanner::unconfirmedCardNumbers(line.text);
        ASSERT_FALSE(failing.empty()) << c.name;
        EXPECT_EQ(CardAlternatives::fixedNumber(line, failing.front()), c.card) << c.name;
    }
}

TEST(CardAlternativesTest, TwoAlternativesThatPassToTheSameNumberAgree) {
    // The recogniser can weigh the same digit twice (two paths through one glyph).
    const RecognizedLine line = lineOf(QStringLiteral("5536 6586 6387 8726"),
                                       {{5, QChar(u'0'), 0.2f}, {5, QChar(u'0'), 0.15f}, {5, QChar(u'8'), 0.4f}});
    EXPECT_EQ(CardAlternatives::fixedNumber(line, {0, 19}), QStringLiteral("5536058663878726"));
    EXPECT_EQ(CardAlternatives::fixedNumber(line, {0, 60}), std::nullopt) << "a stretch past the line's end";
}

}  // namespace
}  // namespace tessary
