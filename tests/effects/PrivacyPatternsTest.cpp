#include "effects/PrivacyScanner.h"

#include <gtest/gtest.h>

#include <ostream>

// Strings in failure messages as text rather than bytes.
void PrintTo(const QString& s, std::ostream* out) { *out << '"' << s.toStdString() << '"'; }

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
        {"phone number with brackets", "(555) 123-4567", {"(555) 123-4567"}},
        {"date with hyphens", "due 2024-05-17", {}},
        {"date with dots", "due 17.05.2024", {}},
        {"too few digits for a phone", "1234-567", {}},
        {"card number in groups, reported once", "card 4111 1111 1111 1111 ok", {"4111 1111 1111 1111"}},
        {"card number with hyphens", "4111-1111-1111-1111", {"4111-1111-1111-1111"}},
        {"card number failing the check digit", "card 4111 1111 1111 1112 ok", {}},
        {"letters only are no secret", letters40, {}},
        {"hexadecimal secret", "token " + hex40, {hex40}},
        {"secret with too few digits", "abcdefghijklmnopqrstuvwxyzABC123", {}},
        {"Stripe key, once though the generic pattern also matches",
         "sk_live_4eC39HqLyjWDarjtT1zdp7dc",
         {"sk_live_4eC39HqLyjWDarjtT1zdp7dc"}},
        {"Stripe publishable test key", "pk_test_TYooMQauvdEDq54NiTphI7jx", {"pk_test_TYooMQauvdEDq54NiTphI7jx"}},
        {"OpenAI key", "OPENAI=sk-proj-abcDEF123456ghiJKL", {"sk-proj-abcDEF123456ghiJKL"}},
        {"AWS access key id", "id AKIAIOSFODNN7EXAMPLE.", {"AKIAIOSFODNN7EXAMPLE"}},
        {"AWS prefix in lower case", "akiaiosfodnn7example", {"akiaiosfodnn7example"}},
        {"AWS id one character short", "AKIAIOSFODNN7EXAMPL", {}},
        {"GitHub token", "ghp_16C7e42F292c6912E7710c838347Ae178B4a", {"ghp_16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"Slack token", "xoxb-17653672481-19874698323", {"xoxb-17653672481-19874698323"}},
        {"Google API key", "key=AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI", {"AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI"}},
        {"e-mail wins over the generic secret",
         "abcdefghijklmnopqrstuvwxyz123456@example.com",
         {"abcdefghijklmnopqrstuvwxyz123456@example.com"}},
        {"several kinds, in pattern order",
         "card 4111111111111111 mail a.b@c.io tel +1 415 555 0100",
         {"a.b@c.io", "+1 415 555 0100", "4111111111111111"}},
        {"digits of another script", QString::fromUtf8("هاتف ٠١٢٣٤٥٦٧٨٩"), {QString::fromUtf8("٠١٢٣٤٥٦٧٨٩")}},
        {"nothing sensitive", "Quarterly report, page 3 of 12", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Lines as text recognition reads them off a screen: separators of keys lost or read as spaces,
// I, l and 1 or O and 0 taken for one another, and numbers that only look like secrets.
TEST(PrivacyPatternsTest, ReadsSecretsThatRecognitionDamagedAndLetsLookAlikesThrough) {
    const std::vector<PatternCase> cases = {
        {"Stripe key with spaces for underscores",
         "STRIPE_SECRET_KEY=sk live 51HqLyjWDarjtT1zdp7dc4eC39",
         {"sk live 51HqLyjWDarjtT1zdp7dc4eC39"}},
        {"Stripe key with its underscores dropped", "key sklive51HqLyjWDarjtT1zdp7dc", {"sklive51HqLyjWDarjtT1zdp7dc"}},
        {"Stripe key with a dash for an underscore and 1 for l",
         "rk-1ive_9Xa0Kp3Lm2Qw8Er5Ty1Ui4Op",
         {"rk-1ive_9Xa0Kp3Lm2Qw8Er5Ty1Ui4Op"}},
        {"Stripe-like words without a digit", "the pk test environment", {}},
        {"OpenAI key with spaces for dashes",
         "OPENAI_API_KEY=sk proj 4fT9xQ2mLw8ZpR6vK1nB3cD7",
         {"sk proj 4fT9xQ2mLw8ZpR6vK1nB3cD7"}},
        {"AWS key with l for I", "aws_access_key_id = AKlAIOSFODNN7EXAMPLE", {"AKlAIOSFODNN7EXAMPLE"}},
        {"AWS key with 1 for I and O for 0",
         "AK1A4Q7ZL2M9XW3RT8PV and AKIAIOSFODNN7EXAMPLE",
         {"AK1A4Q7ZL2M9XW3RT8PV", "AKIAIOSFODNN7EXAMPLE"}},
        {"GitHub token with a space for the underscore",
         "GITHUB_TOKEN=ghp 16C7e42F292c6912E7710c838347Ae178B4a",
         {"ghp 16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"Slack token with spaces for dashes and 0 for o",
         "x0xb 2048613793 5921047382610 Hq7ZkW3pLm9TxR2vN8cB4dYe is set",
         {"x0xb 2048613793 5921047382610 Hq7ZkW3pLm9TxR2vN8cB4dYe"}},
        {"Google key with l for I and a space for a dash",
         "key=AlzaSyDdI0hCZtE6vySjMm WEfRq3CPzqKqqsHI",
         {"AlzaSyDdI0hCZtE6vySjMm WEfRq3CPzqKqqsHI"}},
        {"Google prefix before a short word", "Aiza is a name", {}},
        {"date with a time", "Build finished at 2026-12-14 21:53:07", {}},
        {"dotted date with a time", "Last login: 14.12.2026 09:15 from the office", {}},
        {"commit hash", "commit 2e3de46f0c1d9a8b7e6f5a4b3c2d1e0f9a8b7c6d", {}},
        {"commit hash with O for 0 and l for 1", "commit 2e3de46fOc1d9a8b7e6f5a4b3c2dle0f9a8b7c6d", {}},
        {"digest", "Digest: sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", {}},
        {"unnamed hexadecimal secret",
         "token 2e3de46f0c1d9a8b7e6f5a4b3c2d1e0f9a8b7c6d",
         {"2e3de46f0c1d9a8b7e6f5a4b3c2d1e0f9a8b7c6d"}},
        {"byte count in thousands", "Transferred 3 221 225 472 bytes", {}},
        {"byte count with its unit", "Disk usage: 52428800 bytes", {}},
        {"ISBN-13", "ISBN 978-3-16-148410-0", {}},
        {"ISBN-10", "ISBN: 0-306-40615-2", {}},
        {"address", "Server at 192.168.100.200", {}},
        {"version", "Version 10.4.12.2031", {}},
        {"phone with dots stays a phone", "call 415.555.0132", {"415.555.0132"}},
        {"phone in groups of three and four stays a phone", "Office 800 555 1234", {"800 555 1234"}},
        {"card number without spaces", "Card number: 5555555555554444", {"5555555555554444"}},
        // A number in groups whose first group was read damaged is still one number.
        {"card number with l for 1 in its first group", "411l 1111 1111 1111", {"411l 1111 1111 1111"}},
        {"card number with A for 4", "A111 1111 1111 1111", {"A111 1111 1111 1111"}},
        {"card number with U for 1", "Card 4U11 1111 1111 1111", {"4U11 1111 1111 1111"}},
        {"card number with a group read short", "4u1 1111 1111 1111", {"4u1 1111 1111 1111"}},
        {"phone number with O for 0", "call +44 2O 7946 0958 now", {"+44 2O 7946 0958"}},
        {"look-alike words beside a number stay words", "Server at 192.168.100.200 is up", {}},
        {"quarter and year", "Results for Q1 2024 and Q2 2024", {}},
        {"OpenAI key with typographic dashes",
         QString::fromUtf8("sk\u2014proj\u20144fT9xQ2mLw8ZpR6vK1nB3cD7"),
         {QString::fromUtf8("sk\u2014proj\u20144fT9xQ2mLw8ZpR6vK1nB3cD7")}},
        {"GitHub OAuth token with 0 for o",
         "token: gh0_8kQz2LmX7pW4rT9vB1nC6dF3hJ5sY0aE2uGi",
         {"gh0_8kQz2LmX7pW4rT9vB1nC6dF3hJ5sY0aE2uGi"}},
        // Read so off drawn screens of 12 to 28 pixel text: separators with a space beside them,
        // keys split by spaces, single characters read as symbols or accented letters.
        {"Stripe key with a space after an underscore",
         "STRIPE_SECRET_KEY=sk_ live 51HqLyjWDarjtT1zdp7dc4eC39",
         {"sk_ live 51HqLyjWDarjtT1zdp7dc4eC39"}},
        {"Stripe key with a space before an underscore",
         "Publishable key: pk test _TYooMQauvdEDq54NiTphI7jx",
         {"pk test _TYooMQauvdEDq54NiTphI7jx"}},
        {"Stripe key with @ for 0", "Restricted rk_live 9Xa@Kp3Lm2Qw8Er5Ty1Ui40p", {"rk_live 9Xa@Kp3Lm2Qw8Er5Ty1Ui40p"}},
        {"OpenAI key with dashes read apart",
         "OPENAI_API_KEY=sk- proj -4fT9xQ2mLW8ZpRO6VK1NB3cD7",
         {"sk- proj -4fT9xQ2mLW8ZpRO6VK1NB3cD7"}},
        {"OpenAI key with # for f", "OPENAT_API_KEY=sk-proj-4#T9xQ2mLW8ZpR6VK1nB3CD7", {"sk-proj-4#T9xQ2mLW8ZpR6VK1nB3CD7"}},
        {"OpenAI key with a cent sign for f",
         QString::fromUtf8("OPENAI API_KEY=sk-proj -4\u00a2T9xQ2mLw8ZpR6VK1nB3cD7"),
         {QString::fromUtf8("sk-proj -4\u00a2T9xQ2mLw8ZpR6VK1nB3cD7")}},
        {"GitHub token split by spaces",
         "token: gho_8kQz2LMX7pW4rT9VB 1nC6dF 3hJ5sY0aE2uGi",
         {"gho_8kQz2LMX7pW4rT9VB 1nC6dF 3hJ5sY0aE2uGi"}},
        {"GitHub token with an accented e for 6",
         QString::fromUtf8("token: gho_8kQz2LmX7pW4rT9vB1nC\u00e9dF3hj5sY0aE2uGi"),
         {QString::fromUtf8("gho_8kQz2LmX7pW4rT9vB1nC\u00e9dF3hj5sY0aE2uGi")}},
        {"GitHub token with ) for J",
         "token: gho_8kQz2LmMX7pW4rT9VvB1nC6dF3h)5sY0aE2uGi",
         {"gho_8kQz2LmMX7pW4rT9VvB1nC6dF3h)5sY0aE2uGi"}},
        {"words after a key stay out",
         "GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a expires soon",
         {"ghp_16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"Slack token with dashes read apart",
         "SLACK _BOT_TOKEN=xoxb - 2048613793 - 5921047382610 -Hq7ZkW3pLm9TxR2vN8cB4dYe",
         {"xoxb - 2048613793 - 5921047382610 -Hq7ZkW3pLm9TxR2vN8cB4dYe"}},
        {"Google key with / for J",
         "maps key AlzaSyB712Kx9Lq4Wm1ZtBVn3PC6HAO/fSGS2Ay",
         {"AlzaSyB712Kx9Lq4Wm1ZtBVn3PC6HAO/fSGS2Ay"}},
        {"secret split by a space", "SESSION SECRET=Zr8Kq2Wm5Xn7Vb3Lc9Hd4J f6Tg1YsOPa", {"Zr8Kq2Wm5Xn7Vb3Lc9Hd4J f6Tg1YsOPa"}},
        {"secret with } for J", "SESSION_SECRET=Zr8Kq2Wm5Xn7Vb3Lc9Hd4}f6Tg1YsOPa", {"Zr8Kq2Wm5Xn7Vb3Lc9Hd4}f6Tg1YsOPa"}},
        {"secret with three symbols is no key", "value Zr8Kq2Wm5Xn7Vb3L#c9H#d4J#f6Tg1YsOPa", {}},
        {"a word before a secret does not swallow it",
         "Internationalization 3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b",
         {"3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b"}},
        {"e-mail with spaces read after dots",
         "Contact j.smith+billing@mail. example. co.uk",
         {"j.smith+billing@mail. example. co.uk"}},
        {"e-mail at the end of a sentence", "Write to me@example.com. Next week", {"me@example.com"}},
        {"digest split by a space", "Digest: sha256:9f86d081884c7d659a2 feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", {}},
        {"a long word with a date after it", "Internationalization 2026-12-14 21:53:07 done", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Recognition joins a card number and whatever stands beside it on its line with single spaces:
// the number is found inside the longer run of digits, from its first group to its last.
TEST(PrivacyPatternsTest, FindsACardNumberAmongTheDigitsBesideIt) {
    const std::vector<PatternCase> cases = {
        {"table row: row number, expiry, security code", "1 4242 4242 4242 4242 12/28 123", {"4242 4242 4242 4242"}},
        {"expiry before, security code after", "Expires 11/29 6011 1111 1111 1117 CVC 318", {"6011 1111 1111 1117"}},
        {"security code right after the number", "4111 1111 1111 1111 123", {"4111 1111 1111 1111"}},
        {"expiry after a dash", "5555 5555 5555 4444 - 09 27", {"5555 5555 5555 4444"}},
        {"4-6-5 in a row", "2 3782 822463 10005 09/27 4821 Visa", {"3782 822463 10005"}},
        {"4-6-5 with its expiry", "3714 496353 98431 12/28 123", {"3714 496353 98431"}},
        {"joined digits in a row", "3 5555555555554444 09/27 4821 Visa", {"5555555555554444"}},
        {"joined digits beside a number column", "7 4012888888881881 2026", {"4012888888881881"}},
        {"two groups read as one", "6011 1111 11111117 12/28 123", {"6011 1111 11111117"}},
        {"three groups read as one", "1 6011 111111111117 09/27 4821 Visa", {"6011 111111111117"}},
        {"spaces read as dots", "Card: 4111.1111.1111 1111", {"4111.1111.1111 1111"}},
        {"an address and a version stay what they are", "192.168.100.200 10.4.12.2031 2026.12.14", {}},
        {"joined digits with A and L read for 4 and 1", "AL11111111111111 12/28 123", {"AL11111111111111"}},
        {"a mark read after the digits", "4111111111111111_ 12/28 123", {"4111111111111111"}},
        {"a damaged group among neighbours", "2 411l 1111 1111 1111 12/28", {"411l 1111 1111 1111"}},
        {"two cards on one row", "4111 1111 1111 1111 5555 5555 5555 4444", {"4111 1111 1111 1111", "5555 5555 5555 4444"}},
        {"first group read as letters, the rest as a long number", "ou 1141 11 1117 12/28 123", {"ou 1141 11 1117 12"}},
        {"a word before a phone number stays a word", "call at 415 555 0132 today", {"415 555 0132"}},
        {"a word before a long phone number stays a word", "call us at 020 7946 0321", {"020 7946 0321"}},
        {"failing number among neighbours", "Order 1 4111 1111 1111 1112 12/28", {}},
        {"small numbers that add up to a card's length", "120 340 560 780 900 120", {}},

        {"ISBN stays a book", "ISBN 978-3-16-148410-0 1234", {}},
        // A year, an order or a row id just before a card that passes the check digit with the
        // card's first three groups: the card's last group is covered all the same.
        {"a year that passes with the first groups", "Since 2022 4242 4242 4242 4242 on file", {"2022 4242 4242 4242 4242"}},
        {"an order id that passes with the first groups", "1012 4111 1111 1111 1111 12/28 123", {"1012 4111 1111 1111 1111"}},
        {"a row id and a year before a card", "7 2018 5555 5555 5555 4444 09/27", {"2018 5555 5555 5555 4444"}},
        {"a year before a card, in hyphens", "2024-6011-1111-1111-1117", {"2024-6011-1111-1111-1117"}},
        {"a year that fails with the first groups", "Since 2023 4242 4242 4242 4242 on file", {"4242 4242 4242 4242"}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// What is laid out as a card number but fails the check digit is handed back for a second
// reading; numbers that are found, or are not card-shaped, are not.
TEST(PrivacyPatternsTest, NamesCardShapedNumbersThatFailTheCheckDigit) {
    const std::vector<PatternCase> cases = {
        {"one digit misread", "Card 4411 1111 1111 1111", {"4411 1111 1111 1111"}},
        {"misread in a table row", "1 4242 4242 4242 4243 12/28 123", {"4242 4242 4242 4243"}},
        {"digits dropped from a joined number", "3 4111111111111 09/27", {"4111111111111"}},
        {"4-6-5 misread, with its expiry", "Amex 3782 822463 10006 12/28", {"3782 822463 10006"}},
        {"a found card is not read again", "Card 4111 1111 1111 1111 12/28", {}},
        {"a phone number is not card-shaped", "+44 20 7946 0958", {}},
        {"a date and a time are not", "2026-12-14 21:53:07", {}},
        {"prose is not", "The design review moved to Thursday.", {}},
        // Joined digits that small type turns mostly into letters read for digits (4 as a, 1 as
        // i, l, u or t, 5 as s) do not look like a number at all until read again.
        {"joined number read mostly as letters", "Card number: ausumasiisiia41", {"ausumasiisiia41"}},
        {"joined number read half as letters", "aqnnt111111111 12/28 123", {"aqnnt111111111"}},
        {"joined number read short, as letters", "4uiiaiiii1 12/28 123", {"4uiiaiiii1"}},
        {"joined number with ones read as t", "3 4rttit11111 09/27 4821 Visa", {"4rttit11111"}},
        {"a found card with a comma after it is not", "Card number: 4111111111111111, thanks", {}},
        {"a date and a count are not", "2019-2024 Brimvo 12/28 1048576 bytes", {}},
        {"a word with a year is not", "Contributors2024 and Translators", {}},
        {"a long word without a digit is not", "responsibilities of internationalisation", {}},
        {"a random key is not", "Value: Xq7BvKwZpRtYmBnJ", {}},
    };
    for (const auto& c : cases) {
        QStringList parts;
        for (const auto& r : PrivacyScanner::unconfirmedCardNumbers(c.text)) parts << c.text.mid(r.start, r.length);
        EXPECT_EQ(parts, c.expected) << c.name;
    }
}

// Keys and addresses as recognition read them off drawn screens, split by a space or with a
// character misread at their start, middle or end: each is reported whole, never from or up to
// the damage, and the words around it stay out.
TEST(PrivacyPatternsTest, ReportsAKeyOrAddressWholeAroundWhatRecognitionDamaged) {
    const std::vector<PatternCase> cases = {
        {"Slack token with a dot read for a dash",
         "Please use xoxb-0768408820-3516930171324.13W5KTFEs47ekiogiBiTCs7g for the renewal today.",
         {"xoxb-0768408820-3516930171324.13W5KTFEs47ekiogiBiTCs7g"}},
        {"OpenAI key with a euro sign inside",
         QString::fromUtf8("7 production sk-proj-g3oimpQEz9yOr€hjZK1PBzaAIBCP20aq active 2026"),
         {QString::fromUtf8("sk-proj-g3oimpQEz9yOr€hjZK1PBzaAIBCP20aq")}},
        {"OpenAI key with a registered sign near its end",
         QString::fromUtf8("Please use sk-proj-WoOEztF8RYXdIXNSxHoWSSus6pRPA®ya for the renewal today."),
         {QString::fromUtf8("sk-proj-WoOEztF8RYXdIXNSxHoWSSus6pRPA®ya")}},
        {"secret with a cent sign near its start",
         QString::fromUtf8("Value: 639¢6852fac04Gef3b9cf26654fd9ccc698dd98E"),
         {QString::fromUtf8("639¢6852fac04Gef3b9cf26654fd9ccc698dd98E")}},
        {"secret with a euro sign for a letter",
         QString::fromUtf8("Please use 81€454828ea37eb5d2f77896f368701 80c86fc60 for the renewal today."),
         {QString::fromUtf8("81€454828ea37eb5d2f77896f368701 80c86fc60")}},
        {"Google key split with a misread letter in its last piece",
         QString::fromUtf8("Please use AlzajQNRIfBD4H-3gt-txyqP 1-4 FuJéyZ0Cey3 for the renewal today."),
         {QString::fromUtf8("AlzajQNRIfBD4H-3gt-txyqP 1-4 FuJéyZ0Cey3")}},
        {"AWS key with a bracket for J", "Value: AKIAGP]42FE4Q3NSLCOF", {"AKIAGP]42FE4Q3NSLCOF"}},
        {"AWS key with a character read twice", "8 production AKIA2ZMBLZGOO0Q3PO72F active 2026", {"AKIA2ZMBLZGOO0Q3PO72F"}},
        {"AWS key with T for I", "Value: AKTA64KIY5S3H3BD4PLG", {"AKTA64KIY5S3H3BD4PLG"}},
        {"AWS key with a dot read inside", "Value: AKIAGP.J42FE4Q3NSLCQF", {"AKIAGP.J42FE4Q3NSLCQF"}},
        {"OpenAI key with a space before a dash",
         "Please use sk-proj -WoEztF8RYXIXNSxHONSSUs6pRPAOya today.",
         {"sk-proj -WoEztF8RYXIXNSxHONSSUs6pRPAOya"}},
        {"OpenAI key with its kind misread",
         QString::fromUtf8("Please use sk-pro}-Wo0EztF8RYXdlXNSxHoWBSus\u00e9pRPAQya today."),
         {QString::fromUtf8("sk-pro}-Wo0EztF8RYXdlXNSxHoWBSus\u00e9pRPAQya")}},
        {"address with a space before a dot of its domain",
         "Contact j.smith+billing@mail .example.co.uk",
         {"j.smith+billing@mail .example.co.uk"}},
        {"AWS-like word without digits", "AKIAMAGICWORDSFORTHEWIN is not a key", {}},
        {"address name split before its underscore", "5 production anna _k@example.org active 2026", {"anna _k@example.org"}},
        {"address name split before its plus",
         "Contact j.smith +billing@mail.example.co.uk",
         {"j.smith +billing@mail.example.co.uk"}},
        {"address name split after a dot", "Contact maria. gonzalez@example.org today", {"maria. gonzalez@example.org"}},
        {"address with a space before the @", "Value: jsmith+biling @mail.example.co.uk", {"jsmith+biling @mail.example.co.uk"}},
        {"a label before an address stays out", "Reply-To: anna@example.org, thanks", {"anna@example.org"}},
        {"a word before an address stays out", "Write to anna@example.org.", {"anna@example.org"}},
        {"address name whose underscore was dropped", "5 production anna k@brimvo.io active 2026", {"anna k@brimvo.io"}},
        {"a word before a short address stays out", "Write to me@example.com today", {"me@example.com"}},
        // Split so that a piece holds no digit, or so that the first piece is short or all
        // digits (which the phone rule takes): the key is hidden from its first piece to its last.
        {"hexadecimal secret with a short first piece",
         "Value: c26342aa5 1e676e29fSe4e14d818ababd3cc78f6",
         {"c26342aa5 1e676e29fSe4e14d818ababd3cc78f6"}},
        {"hexadecimal secret whose first piece is phone-like",
         "12 production 9510429451 1e7ae2fe23cfc5a5f30c592bd7e226 active 2026",
         {"9510429451 1e7ae2fe23cfc5a5f30c592bd7e226"}},
        {"hexadecimal secret in three pieces, the first phone-like",
         "Please use 9510429451 1 e7ae2fe23cfc5a5f30c592bd7e226 for the renewal today.",
         {"9510429451 1 e7ae2fe23cfc5a5f30c592bd7e226"}},
        {"hexadecimal secret whose last piece has no digit",
         "Value: 798d75f690d980b384420c16260ecaeaaf01 cfff",
         {"798d75f690d980b384420c16260ecaeaaf01 cfff"}},
        {"hexadecimal secret whose last piece has digits read as letters",
         "Value: 0b49aa2f1c96339f7920c28f14da5 ledfcedefae",
         {"0b49aa2f1c96339f7920c28f14da5 ledfcedefae"}},
        {"hexadecimal secret whose last two pieces have no digit",
         "Value: 798d75f690d980b384420c1 6260ecaeaaf0 I cfff",
         {"798d75f690d980b384420c1 6260ecaeaaf0 I cfff"}},
        {"hexadecimal secret with signs read at both ends and split twice",
         QString::fromUtf8("Value: \u00a226342aa51e676e29f5e4e14d8 1 8ababd3cc78\u00b06"),
         {QString::fromUtf8("\u00a226342aa51e676e29f5e4e14d8 1 8ababd3cc78\u00b06")}},
        {"secret with a bracket read early",
         "Please use N6tF1F1B)twRUtiOFimpGDykfxn1y4lH for the renewal today.",
         {"N6tF1F1B)twRUtiOFimpGDykfxn1y4lH"}},
        {"secret with a bracket read in its fifth character",
         "Value: 43zU]UahEq2lvqsbaKQvninKn7D4SS4n",
         {"43zU]UahEq2lvqsbaKQvninKn7D4SS4n"}},
        {"secret with a letter split off at the end of the line",
         "Value: S2cQW9B8nFYZLir6RUIj CbhDd6Td4yj r",
         {"S2cQW9B8nFYZLir6RUIj CbhDd6Td4yj r"}},
        {"GitHub token whose last piece has no digit",
         "Value: ghp_8hBOkb3v12VAWHuoeEuxHJ JMtoOnMULUYkIx",
         {"ghp_8hBOkb3v12VAWHuoeEuxHJ JMtoOnMULUYkIx"}},
        {"Google key split at a dot",
         QString::fromUtf8("Value: AlzajQNRIfBD4H-3gt-txyqP 1-4. FuJ\u00e9yZ0Cey3"),
         {QString::fromUtf8("AlzajQNRIfBD4H-3gt-txyqP 1-4. FuJ\u00e9yZ0Cey3")}},
        {"Google key whose last piece has no digit",
         "Value: AlzacZ25GZuA7DYfTkKZT8Msis rKaZmFNLfMPOFM",
         {"AlzacZ25GZuA7DYfTkKZT8Msis rKaZmFNLfMPOFM"}},
        {"Stripe key with a dot read for an underscore",
         "Please use pk test. GMoXn9zHDNBEHtTQ46Ep5pngq for the renewal today.",
         {"pk test. GMoXn9zHDNBEHtTQ46Ep5pngq"}},
        {"Stripe key with a dot read beside an underscore",
         "6 production sk_live._mVBOXSWYz1wb61YIDw2CMP7a active 2026",
         {"sk_live._mVBOXSWYz1wb61YIDw2CMP7a"}},
        {"OpenAI key split after its kind",
         "Value: sk-proj-Y DJa0YvSEBm1UU85G24WbXgJQee99Zwj",
         {"sk-proj-Y DJa0YvSEBm1UU85G24WbXgJQee99Zwj"}},
        {"AWS key with its K read as X", "AXIALHDYVFW2872PWCES (old)", {"AXIALHDYVFW2872PWCES"}},
        {"a word after AXIA without digits is no key", "AXIAMAGICWORDSFORTHEWIN (old)", {}},
        {"axial words and numbers are no key", "Axial 2024 fan2 models9 ship", {}},
        {"OpenAI key split in its body after its kind",
         "Token sk-proj-xSQEOUDQFEETVBS 1WoIRZOVIgLNGNJz2",
         {"sk-proj-xSQEOUDQFEETVBS 1WoIRZOVIgLNGNJz2"}},
        {"OpenAI key without digits split in its body",
         "Token sk-proj-JuHQAbbyakQ QUArNBBmVWiHIKaHIUUSk",
         {"sk-proj-JuHQAbbyakQ QUArNBBmVWiHIKaHIUUSk"}},
        {"words after a kind read whole stay out", "Open sk-proj-settings and the Billing page", {}},
        {"OpenAI key with a registered sign for 0",
         QString::fromUtf8("7 production sk-proj-Wo\u00aeEztF8RYXdIXNSxHoW8Sus6pRPAdya active 2026"),
         {QString::fromUtf8("sk-proj-Wo\u00aeEztF8RYXdIXNSxHoW8Sus6pRPAdya")}},
        {"names in mixed case after a key stay out",
         "GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a for McDonald and JavaScript",
         {"ghp_16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"a short number before a hexadecimal secret stays out",
         "Row 12 3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b",
         {"3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b"}},
        {"numbers and words of a table stay out", "3 Berlin 2024 Q1 300 rows 12 b2b 7 a4 shipped", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// A random key of 32 or more characters with few digits, some of which recognition read as the
// letters they resemble (0 as O, 5 as S, 1 as I or l, 8 as B, 2 as Z, 6 as G), or with a
// character dropped: still a secret. Long names and words full of those letters are not.
TEST(PrivacyPatternsTest, CountsDigitsReadAsLettersOnlyInARandomKey) {
    const std::vector<PatternCase> cases = {
        {"three digits left, 5 read as S", "Value: LwHxPEEOcL7BusAMMrDJR3VIH2IVxpbg", {"LwHxPEEOcL7BusAMMrDJR3VIH2IVxpbg"}},
        {"three digits left, 0 read as O", "Value: jGTkxIKWwOUEdBOOOTX14MzIzu4DcPjSM", {"jGTkxIKWwOUEdBOOOTX14MzIzu4DcPjSM"}},
        {"three digits left, 1 read as I and 0 as O",
         "Please use 2YIWKIt9cnDjHAkqglvMMOv7LhQOYPrM for the renewal today.",
         {"2YIWKIt9cnDjHAkqglvMMOv7LhQOYPrM"}},
        {"one character dropped",
         "Please use fNgEk58JQULMutqFot7bfhSghnEpg42 for the renewal.",
         {"fNgEk58JQULMutqFot7bfhSghnEpg42"}},
        {"one character dropped and digits read as letters",
         "13 production bZykaqud664GOyZ1LI7CLACSTYALEOr active 2026",
         {"bZykaqud664GOyZ1LI7CLACSTYALEOr"}},
        {"one character dropped, many digits", "Value: CinzkdrylkkJX1d71kx373u3IWLSZ6r", {"CinzkdrylkkJX1d71kx373u3IWLSZ6r"}},
        {"one character dropped, a bracket read", "Value: Clnzkdryikk)x1d71kx373u3IWLSZ6r", {"Clnzkdryikk)x1d71kx373u3IWLSZ6r"}},
        {"a slash read for j", "Value: jGTkxIKwOUEdBOOOTX14Mzizu4DcP/5M", {"jGTkxIKwOUEdBOOOTX14Mzizu4DcP/5M"}},
        {"a dot read inside", "Please use f4NgEK58.JQULMutgFot7bfhSghnEpg42 today.", {"f4NgEK58.JQULMutgFot7bfhSghnEpg42"}},
        {"two digits left, 8 read as B and 2 as Z",
         "token Xq7BvKwZpRtYmBnJcZdWfHgLsQkTr4Mz",
         {"Xq7BvKwZpRtYmBnJcZdWfHgLsQkTr4Mz"}},
        {"capitals and underscores are a name", "LEGACY_OBSOLETE_SIZZLES_BLOB_LOGS_2", {}},
        {"words run together are a name", "loadObsoleteSizzlesBlobIslandLogs2 finished", {}},
        {"words run together, I read as l", "loadObsoleteSizzlesBloblslandLogs2 finished", {}},
        {"words run together with capitals", "ThisIsOBSOLETEButSIZZLESBigLogsZ2 ok", {}},
        {"look-alike words in a sentence", "OBSOLETE SIZZLES GLOBS: 12 BIG ZOOS LOST", {}},
        {"the alphabet with three digits", "abcdefghijklmnopqrstuvwxyzABC123", {}},
        {"a file name of 31 characters", "saved weeklyReportsArchive2024_06_17 today", {}},
        {"a path", "open /usr/lib/x86_64-linux-gnu/libQt6Core.so.6", {}},
        {"a version and its build", "Version 10.4.12.2031 (build 20261214)", {}},
        {"a short random word", "id Xq7BvKwZpRtYmB", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Damage that recognition does early or late in an item: a last character read as a sign, a
// space read inside a key's prefix, several f of a hexadecimal key read as signs, an @ read as
// another sign, a domain's dot read as a space, an initial's dot read as a space, a space read
// beside a card's dash. Each item is reported whole; the words around it stay out.
TEST(PrivacyPatternsTest, ReportsItemsDamagedAtTheirEdgesWhole) {
    const std::vector<PatternCase> cases = {
        {"AWS key with its last character read as a bracket", "Value: AKIAIOSFODNN7EXAMP2} now", {"AKIAIOSFODNN7EXAMP2}"}},
        {"AWS key with a space in its prefix", "id A KIA4Q7ZL2M9XW3RT8PV here", {"A KIA4Q7ZL2M9XW3RT8PV"}},
        {"AWS key with a space early in its body", "id AKIA4 Q7ZL2M9XW3RT8PV here", {"AKIA4 Q7ZL2M9XW3RT8PV"}},
        {"GitHub token with a space in its prefix",
         "token g hp_16C7e42F292c6912E7710c838347Ae178B4a here",
         {"g hp_16C7e42F292c6912E7710c838347Ae178B4a"}},
        {"Google key with a space in its prefix",
         "key=AI zaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI",
         {"AI zaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI"}},
        {"Slack token with a space in its prefix",
         "x oxb-2048613793-5921047382610-Hq7ZkW3pLm9TxR2vN8cB4dYe",
         {"x oxb-2048613793-5921047382610-Hq7ZkW3pLm9TxR2vN8cB4dYe"}},
        {"hexadecimal key with four f read as signs",
         QString::fromUtf8("Value: 3#2a9c1b7e4d5a6b8c0d1e2#3a4b5c6d7e8¢9a0b#£ now"),
         {QString::fromUtf8("3#2a9c1b7e4d5a6b8c0d1e2#3a4b5c6d7e8¢9a0b#£")}},
        {"address with its @ read as a copyright sign",
         QString::fromUtf8("Write to anna.k©example.org today"),
         {QString::fromUtf8("anna.k©example.org")}},
        {"address with its @ read as a registered sign",
         QString::fromUtf8("Mail jsmith®mail.example.co.uk"),
         {QString::fromUtf8("jsmith®mail.example.co.uk")}},
        {"address whose last dot was read as a space", "Contact anna@example org today", {"anna@example org"}},
        {"address whose inner dot was read as a space", "Contact maria@mail example.co.uk", {"maria@mail example.co.uk"}},
        {"address whose last letter was read as a sign", "Value: jane@brimvo.i|", {"jane@brimvo.i|"}},
        {"address with an initial's dot read as a space", "Call j gonzalez@example.org now", {"j gonzalez@example.org"}},
        {"phone whose last digit was read as a bracket", "Call +44 20 7946 095) now", {"+44 20 7946 095)"}},
        {"card with a space beside a dash", "Use 4509-4022-5492 -2509 now", {"4509-4022-5492 -2509"}},
        {"GitHub token with a space read after its first character",
         "Please use ghp_a V53FRADx4Pd9A1ed0DvmV7W2tgpnl0sxrGB for the renewal today.",
         {"ghp_a V53FRADx4Pd9A1ed0DvmV7W2tgpnl0sxrGB"}},
        {"Stripe key with a space read inside its mode",
         "Please use pk_te st_h8KxEGCbLTVabA2g6bHwD3Q4D now",
         {"pk_te st_h8KxEGCbLTVabA2g6bHwD3Q4D"}},
        {"secret with a space read after its second character",
         "Y8 y3Kdyqowib0EjWrr4k4Mb9ydjKiF31H9pSp for the renewal today.",
         {"Y8 y3Kdyqowib0EjWrr4k4Mb9ydjKiF31H9pSp"}},
        {"secret with a space read after its fifth character",
         "12  production  oWajM 5eIIccOHTALg7LVIgULkU7C9gJZoYeXyaqs.  active",
         {"oWajM 5eIIccOHTALg7LVIgULkU7C9gJZoYeXyaqs"}},
        {"a word and a number before a secret stay out",
         "Row 12 use 3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b now",
         {"3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b"}},
        {"a copyright line stays a line", QString::fromUtf8("Copyright © 2024 Example.com"), {}},
        {"a word before an address stays out", "Write to anna@example org today", {"anna@example org"}},
        {"the article before an address stays out", "Send a me@example.com", {"me@example.com"}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Keys, addresses, phone and card numbers as recognition read them off dark windows and small
// recordings: a space read early in a key or a letter read into its prefix, the last pieces of a
// key read short, a dot of an address read as a space, a comma or an underscore, a last group of a
// phone number read as signs, a sentence's "!" after a card number. Each is reported whole and
// the words around it stay out.
TEST(PrivacyPatternsTest, ReportsKeysAddressesAndNumbersReadDamagedWhole) {
    const std::vector<PatternCase> cases = {
        {"GitHub token with a space read after its ninth character",
         "Please use ghp_saUSOWeaL 9yv0E2uqrON1OnLcjeDSMzo0LTu for the renewal today.",
         {"ghp_saUSOWeaL 9yv0E2uqrON1OnLcjeDSMzo0LTu"}},
        {"GitHub token whose first piece is 19 long",
         "Token ghs_UkXwPg6j081E2uqrON1 OnL.cjeDSMzo0LTuG2",
         {"ghs_UkXwPg6j081E2uqrON1 OnL.cjeDSMzo0LTuG2"}},
        {"GitHub token whose last piece has no digit and no case change twice",
         "Value: gho_ QGBVYF2YxFRK3kfxYDtsDmOmk1 SUAY1 OwSFZ. Thanks",
         {"gho_ QGBVYF2YxFRK3kfxYDtsDmOmk1 SUAY1 OwSFZ"}},
        {"GitHub token with a dot read early and a piece of capitals",
         "Contact: ghs_wul.dA7ug8Wg2xKqV79UMgK43BU2T WDFWF",
         {"ghs_wul.dA7ug8Wg2xKqV79UMgK43BU2T WDFWF"}},
        {"GitHub token read short in a table row",
         "2 1998 ghs_CwdINgePxeWWICWC6 XSF 1jMBFTaAaLCASH active 1998",
         {"ghs_CwdINgePxeWWICWC6 XSF 1jMBFTaAaLCASH"}},
        {"AWS key with spaces read before single characters", "Value: AKIAGA4YZ3 Y Y7QWERTZU2 now", {"AKIAGA4YZ3 Y Y7QWERTZU2"}},
        {"AWS key with its K read as A", "Key: AAIAGA4YZ3YY7QWERTZU (old)", {"AAIAGA4YZ3YY7QWERTZU"}},
        {"AWS key with a letter read into its prefix", "AXKIALMDYVFW2B72PWC645 (old)", {"AXKIALMDYVFW2B72PWC645"}},
        {"Google key whose last piece is capitals",
         "3 2010 AlzahBy4spPP1-QS7d08OKza2hiA DENYPBIBSgr active 2010",
         {"2010 AlzahBy4spPP1-QS7d08OKza2hiA DENYPBIBSgr"}},
        {"Stripe key whose last piece follows a comma",
         "Contact: pk_test_ WGriLJsTSivPO4QL, TOBI",
         {"pk_test_ WGriLJsTSivPO4QL, TOBI"}},
        {"address name whose underscore was read as a bar", "Contact | doe@example.org today", {"| doe@example.org"}},
        {"address name whose dot was read as a space",
         "draliel elsoto+news@example.net (primary)",
         {"draliel elsoto+news@example.net"}},
        {"address name whose dot was read as a comma and a space",
         "Key: elber, nene+work@mail.example.co.uk",
         {"elber, nene+work@mail.example.co.uk"}},
        {"address with commas read for dots", "Token bertin,nenema+news@example,org", {"bertin,nenema+news@example,org"}},
        {"address whose last dot was read as an underscore", "nean.kavone @example_net (primary)", {"nean.kavone @example_net"}},
        {"address whose last dot was read as a comma and a space",
         "Value: nejo+billing@brimvo, io (old)",
         {"nejo+billing@brimvo, io"}},
        {"phone whose last group was read as signs", "Value: +33 1 42 88 53 @@", {"+33 1 42 88 53 @@"}},
        {"phone after a row number and a year", "11 2022 (536) 555-9860 active 2022", {"(536) 555-9860"}},
        {"card number before a sentence's exclamation mark", "Saved as 5300 6751 9521 2589!", {"5300 6751 9521 2589"}},
        {"4-6-5 card number before an exclamation mark", "Please use 3772 916737 53638! See you", {"3772 916737 53638"}},
        {"card number whose last 1 was read as a sign", "4111 1111 1111 111!", {"4111 1111 1111 111!"}},
        {"card number that also passes short before an exclamation mark",
         "Use this: 5548 0825 2268 2075!",
         {"5548 0825 2268 2075!"}},
        {"card number with a dollar sign read for a 5", "6832 5$49407365822026 03/25 240", {"5$49407365822026"}},
        {"Google key with an apostrophe read for a 1",
         "AlzaZAtWuR'Je2xhzFU9HOO-pS-mb4kKS5001UOq (backup)",
         {"AlzaZAtWuR'Je2xhzFU9HOO-pS-mb4kKS5001UOq"}},
        // Look-alikes that stay what they are.
        {"a word to an address stays out", "write to anna@example.org", {"anna@example.org"}},
        {"a word leading to an address stays out", "contact maria@example.org", {"maria@example.org"}},
        {"a word after a short-read Google key stays out",
         "Please use AlzajQNRIfBD4H-3gt-txyqP 1-4 FuJ0Cey3 for the renewal today.",
         {"AlzajQNRIfBD4H-3gt-txyqP 1-4 FuJ0Cey3"}},
        {"a word that starts like a GitHub token", "the ghost in the machine 2024 and more words here today", {}},
        {"AWS's prefix in a sentence", "AKIA is the prefix of 12 keys and 34 more", {}},
        {"Google's prefix in a name", "Aizawa is a name with 12 words and 34 more here", {}},
        {"a sentence after an exclamation mark", "Order 4821 shipped! 12 more to go", {}},
        {"prices", "Plans $120 $340 $560 $780 a year", {}},
        {"an apostrophe in prose", "It's the 2024 report's 12th page, don't print it", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Keys and numbers as recognition reads them off the small type of a 720p recording: many small
// letters read as capitals, a thin glyph read as a sign, a space read early or between two
// pieces, a key's prefix read with look-alikes, a group of digits read as dollar signs, a
// hexadecimal key read two characters short. Each is reported whole; ordinary lines that look
// like them (capital words, names, prices, hashes named so, words after a key) stay clear.
TEST(PrivacyPatternsTest, ReadsKeysOfSmallTypeInARecordingWhole) {
    const std::vector<PatternCase> cases = {
        {"key read mostly in capitals, a J read as a brace",
         "Ask for OUINCSVK9ABSZZGYMZMONYSwhQYctx7}, or call. See you",
         {"OUINCSVK9ABSZZGYMZMONYSwhQYctx7}"}},
        {"key with three digits, its 0 and J read as O and a brace",
         "Contact C29SOBUROPgWHER7IEVZejra}pSIGORp |",
         {"C29SOBUROPgWHER7IEVZejra}pSIGORp"}},
        {"key in capitals split by a space", "7BYOYIWEBXY Lapz6P8NzsFMNEQTDBq (old)", {"7BYOYIWEBXY Lapz6P8NzsFMNEQTDBq"}},
        {"key whose second piece is all capitals",
         "Token IKy7CcNyy3CreQIRASX VOMOVNHSWOKFx, then",
         {"IKy7CcNyy3CreQIRASX VOMOVNHSWOKFx"}},
        {"key with a space read after its third character",
         "Token Yd1 SDE2j2NWeWQGBxnDKuCBdpbBXqK6, then",
         {"Yd1 SDE2j2NWeWQGBxnDKuCBdpbBXqK6"}},
        {"Google key split three times, without a digit before the last piece",
         QString::fromUtf8("AlzaldhZK YTSg IshqBsSfFW OgKakZSGcAyRo¥SCy (backup)"),
         {QString::fromUtf8("AlzaldhZK YTSg IshqBsSfFW OgKakZSGcAyRo¥SCy")}},
        {"Google key whose first piece is 19 long",
         "Sent to Alzas0y52427F60KrBb Yip inmZ6Ze9Qblo__NU, See you",
         {"Alzas0y52427F60KrBb Yip inmZ6Ze9Qblo__NU"}},
        {"AWS key with K and I of its prefix misread", "AIGASSDCSJGEWIS4H7GN (backup)", {"AIGASSDCSJGEWIS4H7GN"}},
        {"Stripe key with the l of live read as J, a word in brackets after it",
         "sk Jive_jgU7cPVGWGOWACUSvSmYbXFO (primary)",
         {"sk Jive_jgU7cPVGWGOWACUSvSmYbXFO"}},
        {"phone with a group read as dollar signs", "Value: +33 1 97 $$ 33 82:", {"+33 1 97 $$ 33 82"}},
        {"card's group after another read with a dollar sign", "14 4773 $867 1096, then", {"14 4773 $867 1096"}},
        {"phone's exchange after the area code read with a dollar sign",
         "14 2011 (416) $55-0157 active 2011",
         {"(416) $55-0157"}},
        {"phone whose country code 1 was read as a small l",
         "Please use +l 737 975 1806, or call. See you",
         {"+l 737 975 1806"}},
        {"phone after a word with a plus sign, which stays a word", "Plan +Go 737 975 1806", {"737 975 1806"}},
        {"OpenAI key whose last pieces, read apart, hold no digit",
         "sk-proj-gA2q4WKY KyhAdSTQuaWi4p VerGA STENC (backup)",
         {"sk-proj-gA2q4WKY KyhAdSTQuaWi4p VerGA STENC"}},
        {"hexadecimal key read two characters short",
         "f4eaade0d4b70c64387556432ade330 Me 1ef3f2 (old)",
         {"f4eaade0d4b70c64387556432ade330"}},
        // Look-alikes that stay clear.
        {"a name after Google's prefix", "Alzate Ruiz Tanaka Yamada Suzuki Kenji Mori Abe", {}},
        {"a firm after Google's prefix in its case", "AlzaTech Solutions Group Limited Berlin Office", {}},
        {"words in capitals after a short key", "Use 7f3a9c1b2d4e IMPORTANT NOTICE TODAY", {}},
        {"capitals and digits a little short of an AWS key", "AREA2026NORTHGATEX7 opens", {}},
        {"a capital run as long as an AWS key, without digits", "ABBATRIBUTECONCERTSX tour", {}},
        {"prices with one dollar sign each", "Plans 120 $ 340 $ 560 $ 780 a year", {}},
        {"prices after counts", "Items: 3 $12 4 $15 2 $30 1200 $340 5", {}},
        {"a price range after a number in brackets", "Tier (250) $55-$157 a month", {}},
        {"OpenAI key read whole before capitalised words",
         "sk-proj-gA2q4WkYKyhAd8TQuaWi4pVerGAS7EnC Thanks Bob",
         {"sk-proj-gA2q4WkYKyhAd8TQuaWi4pVerGAS7EnC"}},
        {"a hash named as one", "commit f4eaade0d4b70c64a89656432ade33e", {}},
        {"camel case words with a digit", "loadObsoleteSizzlesBlobIslandLogs2 finished", {}},
        {"words in capitals with three digits", "ThisIsOBSOLETEButSIZZLESBigLogsZ23 ok", {}},
        {"a word and a number before a short name", "Row 12 use weeklyReportsArchive2024 now", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Keys that false spaces split into pieces, each plainly random, with signs read for their thin
// letters, or with a glyph lost or gained, are reported whole; lines of words, names, versions
// and codes beside them stay clear.
TEST(PrivacyPatternsTest, ReadsKeysSplitOrMisreadBySmallTypeWhole) {
    const std::vector<PatternCase> cases = {
        {"key split before its first digit", "OqeWIFXAtZiuj gVWXQ5X7ytUSBK10zQ (old)", {"OqeWIFXAtZiuj gVWXQ5X7ytUSBK10zQ"}},
        {"key whose last five split off", "Value: | MoU4a2c5GkzXCnUL4LXY2CHBHXf gRBEZ", {"MoU4a2c5GkzXCnUL4LXY2CHBHXf gRBEZ"}},
        {"key split three times, a digit alone",
         "Contact: a89W SplU 1 E9DFyPeSte3Umnco6019GHn",
         {"a89W SplU 1 E9DFyPeSte3Umnco6019GHn"}},
        {"key split around two letters",
         "NoGrkNhwAbSrX{dcOE Ye V8Q6MnJgO8S5A (backup)",
         {"NoGrkNhwAbSrX{dcOE Ye V8Q6MnJgO8S5A"}},
        {"key ending a sentence", "Ask for bCOpP1VO0mW SJicXqtGoSCVvK UodLLo.", {"bCOpP1VO0mW SJicXqtGoSCVvK UodLLo"}},
        {"key in a table row, its year left out",
         "6 2014 MGpamJEG 1pOi8kWpjPanl3Ws3xulkKKKQ active 2014",
         {"MGpamJEG 1pOi8kWpjPanl3Ws3xulkKKKQ"}},
        {"key with bars and a brace for its j and J",
         "Value; eqKEUSt|MdpVm6mzAUSyM|mBHXdR}1f7.",
         {"eqKEUSt|MdpVm6mzAUSyM|mBHXdR}1f7"}},
        {"Google key with a 1 read as a bar apart",
         "The new one is AlzabBTrKzIsSYVHTt4Db6ZmCpele | Uue8aRHaj. Thanks See you",
         {"AlzabBTrKzIsSYVHTt4Db6ZmCpele | Uue8aRHaj"}},
        {"Google key with a j read as a semicolon",
         "Ask for Alza07KWindYAAZimO;WpcnkeQ9kIYO700DTbn) See you",
         {"Alza07KWindYAAZimO;WpcnkeQ9kIYO700DTbn)"}},
        {"AWS key with a J read as a bracket", "AKIA3AAWCGOSE3N4Q)5F (primary)", {"AKIA3AAWCGOSE3N4Q)5F"}},
        {"AWS key with two glyphs gained", "AKIACCV6BXVEFO6S6CXA4R (backup)", {"AKIACCV6BXVEFO6S6CXA4R"}},
        {"AWS key with a glyph lost", "AKIAGBUI63DPFFSDL7Z (backup)", {"AKIAGBUI63DPFFSDL7Z"}},
        {"AWS key whose I was read as U", "1 2031 AKUAXT7TQNP2YSPKTISV4 active 2031", {"AKUAXT7TQNP2YSPKTISV4"}},
        {"GitHub token whose g was read as B",
         QString::fromUtf8("Bho_gipYw0sg2)xOHin 1 eVKUFLSZ)sj3eCQrxuég (backup)"),
         {QString::fromUtf8("Bho_gipYw0sg2)xOHin 1 eVKUFLSZ)sj3eCQrxuég")}},
        {"GitHub token with a slash, its last character apart",
         "1 2009 ghs_OPfucx Y2/Fd669KQSRGokbSCP7wRmjMCeT 2 active 2009",
         {"ghs_OPfucx Y2/Fd669KQSRGokbSCP7wRmjMCeT 2"}},
        {"Stripe key whose li was read as f",
         QString::fromUtf8("2 2002 rk_fve_bIrTn£/9uINXBeDKpfu7éqkO active 2002"),
         {QString::fromUtf8("rk_fve_bIrTn£/9uINXBeDKpfu7éqkO")}},
        {"Stripe key read a character short, the comma after it",
         "Key: sk_live_wr0a3ibiSgJALkbgzaQz6XPq,",
         {"sk_live_wr0a3ibiSgJALkbgzaQz6XPq"}},
        // Look-alikes that stay clear.
        {"product names in mixed case with digits", "Ship iPhone15 ProMax eSIM iOS17 MacBookAir M2chip", {}},
        {"versions of systems beside names", "Install macOS14 iPadOS17 on MacBookPro M2Max with eSIM", {}},
        {"a copyright line read as garbage", "Canvriaht 20N0#-2019 Rrimvo I td", {}},
        {"words in capitals with digits read into them", "OBSOLETE SI2Z7LES GLOBS: 12 BIG Z00S LOST", {}},
        {"a version read as garbage", "Versiun 1.14.2u (uuu 2UZ 19091)", {}},
        {"the camel-case name read in small letters", "loadobsoletsizesblobislandLogs2 finshed", {}},
        {"names in a list after Google's prefix", "Alzate;Ruiz;Tanaka;Yamada;Suzuki;Kenji;Mori;Abe;Ito", {}},
        {"names of libraries in mixed case", "Uses gTk4 QtWebEngineCore WxWidgets LibreOffice", {}},
        {"a build time", "Build finished at 2026-09-03 04:26:48", {}},
        {"prose with a bar between words", "Name | Size | Date | Owner of the files on 2024", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Cards, phones and addresses read at 720p with a mark or a space where a digit or the @ was:
// each is reported, while ordinary lines of the same shapes stay clear.
TEST(PrivacyPatternsTest, ReadsNumbersAndAddressesWhoseMarksSmallTypeMisread) {
    const std::vector<PatternCase> cases = {
        {"joined card whose last two digits a space split off", "Card 49778459555922 16", {"49778459555922 16"}},
        {"the same before a word in brackets", "46977094077691 12 (old)", {"46977094077691 12"}},
        {"card whose first group starts with a dollar sign for its 5",
         "Order 6662 paid with $246 1457 7239 4728! See you",
         {"$246 1457 7239 4728"}},
        {"card after a row and a year, a dollar sign for its 5",
         "4 2002 $157 7237 4779 1520 09/28 636",
         {"$157 7237 4779 1520"}},
        {"joined card starting with a dollar sign, in a row", "7645 $561566196675532 01/31 954", {"$561566196675532"}},
        {"Amex whose first group ends in a bracket read for its 1", "Pay with 379] 524839 14919", {"379] 524839 14919"}},
        {"card whose first group ends in a bar read for its 1", "Card 411| 1111 1111 1111 12/28", {"411| 1111 1111 1111"}},
        {"phone with its plus read as a hash and a group as two capitals", "#33 1 74 SO 15 66 (backup)", {"#33 1 74 SO 15 66"}},
        {"the same after a label", "Contact: #33 1 28 BS 04 14", {"#33 1 28 BS 04 14"}},
        {"phone with a letter in its area code and two dollar signs for fives",
         "Please use (B42) $$5-4233;",
         {"(B42) $$5-4233"}},
        {"address with its @ read as a capital after a tag",
         "berso.elvo+2faQmail.example.co.uk (primary)",
         {"berso.elvo+2faQmail.example.co.uk"}},
        {"address with its @ read as two letters after a tag", "Key: joan+2faffexample.net. Thanks", {"joan+2faffexample.net"}},
        // Look-alikes that stay clear.
        {"a long number and a small one that fail the check", "Ref 49778459555923 16 done", {}},
        {"a price before a phone-like run", "Total $120 in 4 parts", {}},
        {"capitals that look like digits after a short number", "Gate #12 SO 4 is open", {}},
        {"two capitals that are no digits among numbers", "+1 2 ON 3 4 5 6 go", {}},
        {"host names and files in prose", "Read docs.python.org and software.org, then edit config.json", {}},
        {"a sum written with a plus", "Add a+b.com and c++compilers.org", {}},
        {"an order number that fails the check", "Order 4111 1111 1111 1112", {}},
        {"a table's columns apart by bars", "| 120 | 4111 | 1111 | 1111 |", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// Ordinary lines that hold numbers like a phone number's: ranges of years, years before small
// numbers in a table, build times read with their colons lost or the line cut after the hour,
// versions, byte counts. None is reported; a phone number in the same places still is.
TEST(PrivacyPatternsTest, LetsYearsBuildTimesVersionsAndCountsThrough) {
    const std::vector<PatternCase> cases = {
        {"copyright years", "Copyright 1998-2016 Brimvo Ltd.", {}},
        {"years with an en dash", QString::fromUtf8("Copyright 2012\u20132024 Brimvo Ltd."), {}},
        {"a table row of a year and small numbers", "25 Berlin 1994 30 530", {}},
        {"the row with its place misread", "12 2024 45 678", {}},
        {"a table row with a decimal", "3  Berlin  2024  15  300  0.75", {}},
        {"a build time cut after the hour", "Build finished at 2026-11-14 21", {}},
        {"a build time with its colons lost", "Bui finished at 2026-02-09 100157", {}},
        {"a build time with a colon read as a dot", "Bai finished at 2026-11-18 2039.25", {}},
        {"a build time with one colon lost", "Build fnished at 2026-04-26 0407:10", {}},
        {"a build time read perfectly", "Build finished at 2026-03-05 04:07:09", {}},
        {"a build time with its dashes and colons lost", "finished at 20260524 173134", {}},
        {"eight digits that are no date before a time stay a number", "call 20261331 173134", {"20261331 173134"}},
        {"a version and its build", "Version 7.9.40 (build 20232021)", {}},
        {"a byte count", "Downloaded 39543149 bytes in 18 seconds", {}},
        {"a long row of numbers", "1 2 3 4 5 6 7 8 9 10 11 12 13 14", {}},
        {"a phone number of four and four digits stays one", "HK 2012 3456", {"2012 3456"}},
        {"a phone number after a year stays one", "2024 +1 415 555 0176", {"+1 415 555 0176"}},
        {"a date-like phone number in groups stays one", "call 415 555 0132 today", {"415 555 0132"}},
    };
    for (const auto& c : cases) EXPECT_EQ(reported(c.text), c.expected) << c.name;
}

// A phone number or an address that recognition split over two lines read one after the
// other is reported across the join; numbers that end one line and start the next without
// saying they are a phone number (table columns), and words, are not.
TEST(PrivacyPatternsTest, ReportsAPhoneOrAddressSplitOverTwoLines) {
    struct Case {
        const char* name;
        QString first, second;
        QStringList expected;  // parts of first + " " + second
    };
    const std::vector<Case> cases = {
        {"international phone", "Call +44 20", "7946 0958 now", {"+44 20 7946 0958"}},
        {"phone with an area code in brackets", "Office (555) 123-", "4567 ext 12", {"(555) 123- 4567"}},
        {"address split after the @", "Write to anna.smith@", "example.org today", {"anna.smith@ example.org"}},
        {"address split after a dot of its domain", "Contact maria@mail.", "example.co.uk", {"maria@mail. example.co.uk"}},
        {"a phone whole on the first line", "Call +44 20 7946 0958", "7946 is the code", {}},
        {"table columns of numbers", "Order 48213", "2024 shipped", {}},
        {"a count and a year", "Total 12 345", "678 items in 2024", {}},
        {"card whose last group the engine read as a line of its own",
         "Card on file: 4306 1315 6069",
         "4768, thanks",
         {"4306 1315 6069 4768"}},
        {"columns that fail the check digit", "Order 4306 1315 6069", "4767, shipped", {}},
        {"words", "the report", "is ready", {}},
        {"a sentence's full stop before an address on the next line",
         "Open the settings and choose a folder.",
         "tom.oneill@mail.example.co.uk (backup)",
         {}},
        {"an empty line", "Call +44 20", "", {}},
        {"US phone broken at its dash", "Call 415-555-", "0176. Thanks", {"415-555- 0176"}},
        {"a number broken at a dash that is no phone's", "Order 48213-", "2024 shipped", {}},
    };
    for (const auto& c : cases) {
        const QString joined = c.first + u' ' + c.second;
        QStringList parts;
        for (const auto& r : PrivacyScanner::sensitiveRangesAcross(c.first, c.second))
            parts << joined.mid(r.start, r.length);
        EXPECT_EQ(parts, c.expected) << c.name;
    }
}

// A line goes on in the next line read and in the one that starts right after it on its row;
// lines on other rows, or far along the row, do not go on from it.
TEST(PrivacyPatternsTest, FindsTheLinesThatMayGoOnWhereALineEnds) {
    const auto line = [](double x, double y, double width) {
        RecognizedLine l;
        l.text = QStringLiteral("ab");
        l.boxes = {Rect(x, y, width / 2, 0.02), Rect(x + width / 2, y, width / 2, 0.02)};
        return l;
    };
    // 0 and 1: one row read as two columns; 2: the row below; 3: far along the first row.
    const std::vector<RecognizedLine> lines = {line(0.1, 0.1, 0.2), line(0.1, 0.2, 0.2), line(0.31, 0.1, 0.1),
                                               line(0.8, 0.1, 0.1)};
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {{0, {1, 2}}, {1, {2}}, {2, {3}}, {3, {}}};
    for (const auto& [l, expected] : cases) EXPECT_EQ(PrivacyScanner::linesAfter(lines, l), expected) << "line " << l;
}

TEST(PrivacyPatternsTest, LuhnChecksLengthAndCheckDigit) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"4111111111111111", true},      {"4111111111111112", false}, {"5555555555554444", true},
        {"378282246310005", true},       {"0000000000000", true},     {"000000000000", false},  // 12 digits
        {"00000000000000000000", false},                                                        // 20 digits
        {"79927398713", false},       // valid check digit, too short for a card
        {"411111111111111x", false},  // a non-digit counts as 0
    };
    for (const auto& [digits, valid] : cases) EXPECT_EQ(PrivacyScanner::luhn(digits), valid) << digits.toStdString();
}

TEST(PrivacyPatternsTest, TenPatternsAllCompile) {
    EXPECT_EQ(PrivacyScanner::patterns().size(), 10u);
    for (const auto& p : PrivacyScanner::patterns()) EXPECT_TRUE(p.isValid()) << p.pattern().toStdString();
}

}  // namespace
}  // namespace tessary
