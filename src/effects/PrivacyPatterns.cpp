// The text half of the privacy scanner: its patterns and their extra tests. Pure functions.

#include "effects/PrivacyScanner.h"

#include <algorithm>
#include <array>

namespace tessary {

namespace {

enum PatternIndex { email, phone, card, stripe, openAi, aws, gitHub, slack, google, generic, patternCount };

// Every letter matches in either case, fixed prefixes included; \d, \s and \b follow Unicode
// (any script's digits and spaces, word boundaries between Unicode letters), as screen text is
// not always ASCII.
constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

const std::array<const char*, patternCount> sources = {
    R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})",
    R"((?:\+|00)?\d[\d\s().-]{7,}\d)",
    R"(\b(?:\d[ -]?){13,19}\b)",
    // Stripe: secret, publishable and restricted keys, live or test mode.
    R"(\b(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{8,})",
    // OpenAI secret keys.
    R"(\bsk-[A-Za-z0-9_-]{16,})",
    // AWS access key IDs.
    R"(\bAKIA[A-Z0-9]{16}\b)",
    // GitHub personal, OAuth, user-to-server, server-to-server and refresh tokens.
    R"(\bgh[pousr]_[A-Za-z0-9]{20,})",
    // Slack bot, user, app, refresh and session tokens.
    R"(\bxox[baprs]-[A-Za-z0-9-]{10,})",
    // Google API keys.
    R"(\bAIza[A-Za-z0-9_-]{30,})",
    R"(\b[A-Za-z0-9_-]{32,}\b)",
};

struct Counts {
    int digits = 0;
    int letters = 0;
};

Counts countOf(QStringView text) {
    Counts c;
    for (char32_t u : text.toUcs4()) {
        if (QChar::isNumber(u)) ++c.digits;
        if (QChar::isLetter(u)) ++c.letters;
    }
    return c;
}

const QRegularExpression& datePattern() {
    static const QRegularExpression date = [] {
        QRegularExpression re(QStringLiteral(R"(^\d{1,4}[./-]\d{1,2}[./-]\d{1,4}$)"), options);
        re.optimize();
        return re;
    }();
    return date;
}

bool passesExtraTest(int pattern, const QString& matched) {
    switch (pattern) {
    case phone: {
        const int digits = countOf(matched).digits;
        return digits >= 8 && digits <= 15 && !datePattern().match(matched).hasMatch();
    }
    case card: {
        QString digits;
        for (char32_t u : QStringView(matched).toUcs4())
            if (QChar::isNumber(u)) digits.append(QString::fromUcs4(&u, 1));
        return PrivacyScanner::luhn(digits);
    }
    case generic: {
        const Counts c = countOf(matched);
        return c.digits >= 4 && c.letters >= 4;
    }
    default: return true;
    }
}

bool overlaps(const PrivacyScanner::Range& a, const PrivacyScanner::Range& b) {
    return a.length > 0 && b.length > 0 && a.start < b.start + b.length && b.start < a.start + a.length;
}

} // namespace

namespace {

// The compiled patterns with the pattern each one is, so that one left out for not compiling
// does not shift the extra tests of the ones after it.
struct Compiled {
    std::vector<QRegularExpression> patterns;
    std::vector<int> kinds;
};

const Compiled& compiled() {
    // Built once on first use (the compiler guards the initialisation) and compiled in full
    // here, so matching later only reads them.
    static const Compiled c = [] {
        Compiled made;
        for (int kind = 0; kind < patternCount; ++kind) {
            QRegularExpression re(QString::fromLatin1(sources[std::size_t(kind)]), options);
            if (!re.isValid()) continue;
            re.optimize();
            made.patterns.push_back(std::move(re));
            made.kinds.push_back(kind);
        }
        return made;
    }();
    return c;
}

} // namespace

const std::vector<QRegularExpression>& PrivacyScanner::patterns() { return compiled().patterns; }

std::vector<PrivacyScanner::Range> PrivacyScanner::sensitiveRanges(const QString& text) {
    std::vector<Range> accepted;
    const Compiled& list = compiled();
    for (std::size_t p = 0; p < list.patterns.size(); ++p) {
        auto it = list.patterns[p].globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const Range range{m.capturedStart(), m.capturedLength()};
            if (range.start < 0 || range.length <= 0 || range.start + range.length > text.size()) continue;
            if (!passesExtraTest(list.kinds[p], m.captured())) continue;
            if (std::any_of(accepted.begin(), accepted.end(), [&](const Range& r) { return overlaps(r, range); })) continue;
            accepted.push_back(range);
        }
    }
    return accepted;
}

bool PrivacyScanner::luhn(QStringView digits) {
    const QList<uint> chars = digits.toUcs4();
    if (chars.size() < 13 || chars.size() > 19) return false;
    int sum = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const uint c = chars[chars.size() - 1 - i];
        int value = (c >= '0' && c <= '9') ? int(c - '0') : 0;
        if (i % 2 == 1) {
            value *= 2;
            if (value > 9) value -= 9;
        }
        sum += value;
    }
    return sum % 10 == 0;
}

} // namespace tessary
