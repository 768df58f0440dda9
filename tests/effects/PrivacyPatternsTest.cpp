#include "effects/PrivacyScanner.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// The parts of `text` that sensitiveRanges() reports, as strings, in acceptance order.
QStringList reported(const QString& text) {
    QStringList parts;
    for (const auto& r : PrivacyScanner::sensitiveRanges(text)) parts << text.mid(r.start, r.length);
    return parts;
}

struct PatternCase {
    const char* name;
    QString text;
    QStringList expected;
};

TEST(PrivacyPatternsTest, ReportsSensitiveTextOnceAndNothingElse) {
    const QString hex40 = QStringLiteral("3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b");
    const QString letters40 = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    const std::vector<PatternCase> cases = {
        {"e-mail address", "write to jane.doe+work@mail.example.co.uk today", {"jane.doe+work@mail.example.co.uk"}},
        {"upper-case e-mail address", "JANE@EXAMPLE.COM", {"JANE@EXAMPLE.COM"}},
        {"international phone number", "call +44 20 7946 0958 now", {"+44 20 7946 0958"}},
        {"phone number with brackets", "(555) 123-4567", {"555) 123-4567"}},
        {"date with hyphens", "due 2024-05-17", {}},
        {"date with dots", "due 17.05.2024", {}},
        {"too few digits for a phone", "1234-567", {}},
        // The card pattern takes a separator after the last digit when a word follows.
        {"card number in groups, reported once", "card 4111 1111 1111 1111 ok", {"4111 1111 1111 1111 "}},
        {"card number with hyphens", "4111-1111-1111-1111", {"4111-1111-1111-1111"}},
        {"card number failing the check digit", "card 4111 1111 1111 1112 ok", {}},
        {"letters only are no secret", letters40, {}},
        {"hexadecimal secret", "token " + hex40, {hex40}},
        {"secret with too few digits", "abcdefghijklmnopqrstuvwxyzABC123", {}},
        {"Stripe key, once though the generic pattern also matches", "sk_live_4eC39HqLyjWDarjtT1zdp7dc", {"sk_live_4eC39HqLyjWDarjtT1zdp7dc"}},
        {"Stripe publishable test key", "pk_test_TYooMQauvdEDq54NiTphI7jx", {"pk_test_TYooMQauvdEDq54NiTphI7jx"}},
        {"OpenAI key", "OPENAI=sk-proj-abcDEF123456ghiJKL", {"sk-proj-abcDEF123456ghiJKL"}},
        {"AWS access key id", "id AKIAIOSFODNN7EXAMPLE.", {"AKIAIOSFODNN7EXAMPLE"}},
        {"AWS prefix in lower case", "akiaiosfodnn7example", {"akiaiosfodnn7example"}},
        {"AWS id one character short", "AKIAIOSFODNN7EXAMPL", {}},
        {"GitHub token", "ghp_16C7e42F292c6912E7710c838347Ae178B4a", {"ghp_16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"Slack token", "xoxb-17653672481-19874698323", {"xoxb-17653672481-19874698323"}},
        {"Google API key", "key=AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI", {"AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI"}},
        {"e-mail wins over the generic secret", "abcdefghijklmnopqrstuvwxyz123456@example.com", {"abcdefghijklmnopqrstuvwxyz123456@example.com"}},
        {"several kinds, in pattern order", "card 4111111111111111 mail a.b@c.io tel +1 415 555 0100",
         {"a.b@c.io", "+1 415 555 0100", "4111111111111111 "}},
        {"digits of another script", QString::fromUtf8("هاتف ٠١٢٣٤٥٦٧٨٩"), {QString::fromUtf8("٠١٢٣٤٥٦٧٨٩")}},
        {"nothing sensitive", "Quarterly report, page 3 of 12", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

TEST(PrivacyPatternsTest, LuhnChecksLengthAndCheckDigit) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"4111111111111111", true},        {"4111111111111112", false},
        {"5555555555554444", true},        {"378282246310005", true},
        {"0000000000000", true},           {"000000000000", false},  // 12 digits
        {"00000000000000000000", false},   // 20 digits
        {"79927398713", false},            // valid check digit, too short for a card
        {"411111111111111x", false},       // a non-digit counts as 0
    };
    for (const auto& [digits, valid] : cases) EXPECT_EQ(PrivacyScanner::luhn(digits), valid) << digits.toStdString();
}

TEST(PrivacyPatternsTest, TenPatternsAllCompile) {
    EXPECT_EQ(PrivacyScanner::patterns().size(), 10u);
    for (const auto& p : PrivacyScanner::patterns()) EXPECT_TRUE(p.isValid()) << p.pattern().toStdString();
}

} // namespace
} // namespace tessary
