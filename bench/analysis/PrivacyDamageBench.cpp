// How well the privacy patterns take lines as text recognition damages them, on lines this
// program makes itself from seeds: every kind of item the patterns know (e-mail, phone, card,
// Stripe, OpenAI, AWS, GitHub, Slack, Google, generic secret) in a sentence or a table row,
// damaged the ways recognition damages screen text (a character read as its look-alike, a
// misread last character, an "@" read as another sign, several "f" of a hexadecimal key misread,
// a space read inside a token or early in it, a separator read as a space or a dot or lost, a
// domain's dot read as a space, the item split over two recognised lines, a number just before
// it, punctuation right after it), and ordinary lines (prose, dates, sums, versions, addresses,
// names, paths, table rows) damaged the same ways.
//
// An item is covered whole when the ranges reported cover every one of its characters that is
// not a space, partly when they cover some; a false box is a range on an ordinary line, or one
// on an item's line that touches none of the item. Lines that follow one another are also
// read together (PrivacyScanner::sensitiveRangesAcross), as the scanner does.
//
// Seeds 0 to 3999 are the ones the patterns were looked at on; seeds from 1000000 on are held
// out and only measured. Prints both sets, per kind, then the time per line pinned to one core.
// Run: `taskset -c 0 bench_privacy_damage [--list] [--count=4000]`.

#include "effects/PrivacyScanner.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tessary;

namespace {

using Random = std::mt19937;

int below(Random& r, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(r)); }
bool chance(Random& r, double p) { return std::uniform_real_distribution<double>(0, 1)(r) < p; }
template <typename T>
const T& pick(Random& r, const std::vector<T>& v) {
    return v[std::size_t(below(r, int(v.size())))];
}

QString randomOf(Random& r, const char* alphabet, int length) {
    const QString chars = QString::fromLatin1(alphabet);
    QString s;
    for (int i = 0; i < length; ++i) s += chars[below(r, int(chars.size()))];
    return s;
}

constexpr const char* base62 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A random body with at least four digits and four letters, as real keys have.
QString keyBody(Random& r, const char* alphabet, int length) {
    for (;;) {
        QString s = randomOf(r, alphabet, length);
        int digits = 0, letters = 0;
        for (QChar c : s) digits += c.isDigit(), letters += c.isLetter();
        if (digits >= 4 && letters >= 4) return s;
    }
}

QString luhnComplete(Random& r, const QString& prefix, int length) {
    QString s = prefix;
    while (s.size() < length - 1) s += QChar(u'0' + below(r, 10));
    for (int d = 0; d < 10; ++d)
        if (PrivacyScanner::luhn(s + QChar(u'0' + d))) return s + QChar(u'0' + d);
    return s;
}

QString grouped(const QString& digits, const std::vector<int>& sizes, QChar separator) {
    QString s;
    int at = 0;
    for (int n : sizes) {
        if (!s.isEmpty()) s += separator;
        s += digits.mid(at, n);
        at += n;
    }
    return s;
}

QString digitsOf(Random& r, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar(u'0' + below(r, 10));
    return s;
}

const std::vector<std::string> kinds = {"e-mail", "phone",  "card",  "Stripe", "OpenAI",
                                        "AWS",    "GitHub", "Slack", "Google", "generic"};

QString item(Random& r, const std::string& kind) {
    if (kind == "e-mail") {
        const std::vector<QString> first = {"anna", "jane", "maria", "j", "tom", "li", "oscar", "support", "billing"};
        const std::vector<QString> last = {"smith", "doe", "gonzalez", "k", "nguyen", "brown", "ops"};
        const std::vector<QString> domains = {"example.com",     "mail.example.co.uk", "brimvo.io",      "example.org",
                                              "corp.example.de", "gmail.com",          "uni-example.edu"};
        QString name = pick(r, first);
        if (chance(r, 0.6))
            name += QString::fromLatin1(pick(r, std::vector<const char*>{".", "_", "-", ""})) + pick(r, last);
        if (chance(r, 0.2)) name += QString::number(below(r, 99));
        if (chance(r, 0.2)) name += QStringLiteral("+") + pick(r, std::vector<QString>{"work", "billing", "news"});
        return name + u'@' + pick(r, domains);
    }
    if (kind == "phone") {
        switch (below(r, 6)) {
        case 0: return QStringLiteral("+44 20 %1 %2").arg(digitsOf(r, 4), digitsOf(r, 4));
        case 1: return QStringLiteral("(%1) %2-%3").arg(digitsOf(r, 3), digitsOf(r, 3), digitsOf(r, 4));
        case 2: return QStringLiteral("%1.%2.%3").arg(digitsOf(r, 3), digitsOf(r, 3), digitsOf(r, 4));
        case 3: return QStringLiteral("+1 %1 %2 %3").arg(digitsOf(r, 3), digitsOf(r, 3), digitsOf(r, 4));
        case 4: return QStringLiteral("020 %1 %2").arg(digitsOf(r, 4), digitsOf(r, 4));
        default: return QStringLiteral("+49 30 %1").arg(digitsOf(r, 7));
        }
    }
    if (kind == "card") {
        const QChar separator = pick(r, std::vector<QChar>{u' ', u' ', u'-'});
        switch (below(r, 4)) {
        case 0: {
            const QString d = luhnComplete(r, QStringLiteral("4"), 16);
            return chance(r, 0.25) ? d : grouped(d, {4, 4, 4, 4}, separator);
        }
        case 1:
            return grouped(luhnComplete(r, QStringLiteral("5") + QChar(u'1' + below(r, 5)), 16), {4, 4, 4, 4}, separator);
        case 2:
            return grouped(luhnComplete(r, chance(r, 0.5) ? QStringLiteral("34") : QStringLiteral("37"), 15), {4, 6, 5},
                           separator);
        default: return grouped(luhnComplete(r, QStringLiteral("6011"), 16), {4, 4, 4, 4}, separator);
        }
    }
    if (kind == "Stripe")
        return pick(r, std::vector<QString>{"sk", "pk", "rk"}) + u'_' + pick(r, std::vector<QString>{"live", "test"}) +
               u'_' + keyBody(r, base62, 24 + below(r, 8));
    if (kind == "OpenAI")
        return chance(r, 0.6) ? QStringLiteral("sk-proj-") + keyBody(r, base62, 40)
                              : QStringLiteral("sk-") + keyBody(r, base62, 48);
    if (kind == "AWS") return QStringLiteral("AKIA") + keyBody(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 16);
    if (kind == "GitHub") return pick(r, std::vector<QString>{"ghp_", "gho_", "ghs_"}) + keyBody(r, base62, 36);
    if (kind == "Slack")
        return pick(r, std::vector<QString>{"xoxb-", "xoxp-"}) + digitsOf(r, 10 + below(r, 3)) + u'-' + digitsOf(r, 13) +
               u'-' + keyBody(r, base62, 24);
    if (kind == "Google")
        return QStringLiteral("AIza") + keyBody(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 35);
    return chance(r, 0.5) ? keyBody(r, "0123456789abcdef", 40) : keyBody(r, base62, 32 + below(r, 17));
}

// What recognition reads for a character, when it misreads it.
QString lookAlike(Random& r, QChar c) {
    static const std::map<char16_t, std::vector<QString>> table = {
        {u'0', {"O", "o"}}, {u'O', {"0"}},           {u'o', {"0"}},           {u'1', {"l", "I", "|"}},
        {u'l', {"1", "I"}}, {u'I', {"l", "1"}},      {u'5', {"S", "s"}},      {u'S', {"5"}},
        {u'8', {"B"}},      {u'B', {"8"}},           {u'2', {"Z"}},           {u'Z', {"2"}},
        {u'6', {"G", "é"}}, {u'G', {"6"}},           {u'f', {"#", "¢", "t"}}, {u'J', {"}", "]", ")"}},
        {u'j', {"/", "]"}}, {u'@', {"©", "®", "&"}}, {u'g', {"9", "q"}},      {u'e', {"é", "c"}},
        {u'7', {"T"}},      {u'4', {"A"}},           {u'a', {"@"}},           {u'r', {"n"}},
        {u'm', {"rn"}},
    };
    const auto it = table.find(c.unicode());
    if (it == table.end()) return QString(c);
    return pick(r, it->second);
}

// Recognition's damage to one item, a few ways at most; `how` names what was done.
QString damaged(Random& r, const std::string& kind, QString s, std::string& how) {
    const int count = below(r, 3);
    for (int k = 0; k < count; ++k) {
        switch (below(r, 8)) {
        case 0: {  // a character read as its look-alike
            const int at = below(r, int(s.size()));
            const QString to = lookAlike(r, s[at]);
            if (to != QString(s[at])) s = s.left(at) + to + s.mid(at + 1), how += " look-alike";
            break;
        }
        case 1: {  // the last character misread
            const QString to = chance(r, 0.5) ? lookAlike(r, s.back())
                                              : pick(r, std::vector<QString>{"}", "]", ")", "|", "!", "®"});
            s = s.chopped(1) + to, how += " last misread";
            break;
        }
        case 2: {  // a space read inside, often early
            const int at = chance(r, 0.5) ? 1 + below(r, std::min<int>(5, int(s.size()) - 1))
                                          : 1 + below(r, int(s.size()) - 1);
            if (s[at] != u' ' && s[at - 1] != u' ') s.insert(at, u' '), how += " space inside";
            break;
        }
        case 3: {  // a separator read as a space or a dot, or lost
            std::vector<int> at;
            for (int i = 0; i < s.size(); ++i)
                if (s[i] == u'_' || s[i] == u'-') at.push_back(i);
            if (at.empty()) break;
            const int i = pick(r, at);
            s = s.left(i) + pick(r, std::vector<QString>{" ", ".", ""}) + s.mid(i + 1), how += " separator";
            break;
        }
        case 4: {  // the "@" misread
            const int at = s.indexOf(u'@');
            if (at >= 0) s = s.left(at) + lookAlike(r, s[at]) + s.mid(at + 1), how += " at-sign";
            break;
        }
        case 5: {  // a dot of the domain read as a space, or with a space beside it
            const int at = s.indexOf(u'@');
            if (at < 0) break;
            std::vector<int> dots;
            for (int i = at; i < s.size(); ++i)
                if (s[i] == u'.') dots.push_back(i);
            if (dots.empty()) break;
            const int i = pick(r, dots);
            s = s.left(i) + pick(r, std::vector<QString>{" ", ". ", " ."}) + s.mid(i + 1), how += " domain dot";
            break;
        }
        case 6: {  // several "f" of a hexadecimal key misread
            if (kind != "generic") break;
            int n = 0;
            for (int i = 0; i < s.size() && n < 4; ++i)
                if (s[i] == u'f' && chance(r, 0.7)) s[i] = pick(r, std::vector<QChar>{u'#', u'¢', u't', u'£'}), ++n;
            if (n > 0) how += " f misread";
            break;
        }
        default: {  // a space before or after a separator
            std::vector<int> at;
            for (int i = 1; i < s.size(); ++i)
                if (s[i] == u'_' || s[i] == u'-' || s[i] == u'.') at.push_back(i);
            if (at.empty()) break;
            const int i = pick(r, at);
            s.insert(chance(r, 0.5) ? i : i + 1, u' '), how += " space by separator";
        }
        }
    }
    return s;
}

// Damage to an ordinary line: words with look-alikes, spaces read inside them.
QString damagedWords(Random& r, QString s) {
    const int count = below(r, 4);
    for (int k = 0; k < count; ++k) {
        const int at = below(r, int(s.size()));
        if (chance(r, 0.7)) s = s.left(at) + lookAlike(r, s[at]) + s.mid(at + 1);
        else if (at > 0 && s[at] != u' ' && s[at - 1] != u' ') s.insert(at, u' ');
    }
    return s;
}

QString ordinary(Random& r) {
    const std::vector<QString> words = {"the",    "report",  "meeting", "moved",   "to",    "Thursday", "please",
                                        "review", "budget",  "design",  "and",     "for",   "team",     "renewal",
                                        "today",  "shipped", "invoice", "total",   "room",  "build",    "release",
                                        "notes",  "Berlin",  "London",  "version", "server"};
    QString s;
    const int n = 3 + below(r, 8);
    for (int i = 0; i < n; ++i) {
        if (!s.isEmpty()) s += u' ';
        switch (below(r, 32)) {
        case 0: s += QString::number(1990 + below(r, 40)); break;
        case 1:
            s += QStringLiteral("%1-%2-%3")
                     .arg(2020 + below(r, 8))
                     .arg(1 + below(r, 12), 2, 10, QChar(u'0'))
                     .arg(1 + below(r, 28), 2, 10, QChar(u'0'));
            break;
        case 2:
            s += QStringLiteral("$%1,%2.%3")
                     .arg(1 + below(r, 99))
                     .arg(below(r, 1000), 3, 10, QChar(u'0'))
                     .arg(below(r, 100), 2, 10, QChar(u'0'));
            break;
        case 3: s += QStringLiteral("%1:%2").arg(below(r, 24)).arg(below(r, 60), 2, 10, QChar(u'0')); break;
        case 4: s += QStringLiteral("10.%1.%2.%3").arg(below(r, 256)).arg(below(r, 256)).arg(below(r, 256)); break;
        case 5: s += QStringLiteral("v%1.%2.%3").arg(below(r, 20)).arg(below(r, 20)).arg(below(r, 200)); break;
        case 6: s += QString::number(below(r, 100000)); break;
        case 7: s += QStringLiteral("%1/%2").arg(1 + below(r, 12), 2, 10, QChar(u'0')).arg(24 + below(r, 8)); break;
        case 8:
            s += pick(r, std::vector<QString>{"loadSettingsFile2", "README.md", "/usr/lib/libQt6Core.so.6", "Contributors2024",
                                              "Q3", "4B", "ISBN 978-3-16-148410-0", "12 345 678", "42%", "x86_64"});
            break;
        default: s += pick(r, words);
        }
    }
    return s + pick(r, std::vector<QString>{"", ".", ",", ":"});
}

struct Sample {
    std::string kind, how;
    QString first, second;  // second: the next recognised line, empty when the item is on one line
    // The item's characters: [itemStart, first.size()) or [itemStart, itemEnd) on the first line,
    // and [0, secondEnd) on the second.
    qsizetype itemStart = 0, itemEnd = 0, secondEnd = 0;
};

Sample sample(Random& r) {
    Sample s;
    s.kind = pick(r, kinds);
    QString value = damaged(r, s.kind, item(r, s.kind), s.how);
    const std::vector<QString> befores = {"Value: ",        "Please use ", "Contact ", "12  production  ",
                                          "Card on file: ", "Call ",       ""};
    QString before = pick(r, befores);
    if ((s.kind == "card" || s.kind == "phone") && chance(r, 0.3)) {
        before += pick(r, std::vector<QString>{QString::number(1990 + below(r, 40)), QString::number(below(r, 10000)),
                                               QString::number(1 + below(r, 9))}) +
                  u' ';
        s.how += " number before";
    }
    QString after = pick(r, std::vector<QString>{"", " for the renewal today.", "  active  2026", "  12/28  123", " now"});
    if (chance(r, 0.3)) {
        after = pick(r, std::vector<QString>{".", ",", ";", ")", ":"}) + after;
        s.how += " mark after";
    }
    // Split over two lines at a space or a dot, when there is one.
    std::vector<int> cuts;
    for (int i = 1; i + 1 < value.size(); ++i)
        if (value[i] == u' ' || (value[i - 1] == u'.' && s.kind == "e-mail") || (value[i - 1] == u'@')) cuts.push_back(i);
    if ((s.kind == "phone" || s.kind == "e-mail") && !cuts.empty() && chance(r, 0.25)) {
        const int cut = pick(r, cuts);
        const QString head = value.left(cut).trimmed(), tail = value.mid(cut).trimmed();
        s.first = before + head;
        s.itemStart = before.size();
        s.itemEnd = s.first.size();
        s.second = tail + after;
        s.secondEnd = tail.size();
        s.how += " split lines";
    } else {
        s.first = before + value + after;
        s.itemStart = before.size();
        s.itemEnd = s.itemStart + value.size();
    }
    return s;
}

struct Tally {
    int items = 0, whole = 0, partly = 0, lines = 0, falseBoxes = 0;
};

// The characters each line's ranges cover, reading each line alone and each pair together.
void cover(const QString& first, const QString& second, std::vector<bool>& a, std::vector<bool>& b) {
    a.assign(std::size_t(first.size()), false);
    b.assign(std::size_t(second.size()), false);
    for (const auto& range : PrivacyScanner::sensitiveRanges(first))
        for (qsizetype i = range.start; i < range.start + range.length; ++i) a[std::size_t(i)] = true;
    if (second.isEmpty()) return;
    for (const auto& range : PrivacyScanner::sensitiveRanges(second))
        for (qsizetype i = range.start; i < range.start + range.length; ++i) b[std::size_t(i)] = true;
    for (const auto& range : PrivacyScanner::sensitiveRangesAcross(first, second))
        for (qsizetype i = range.start; i < range.start + range.length; ++i) {
            if (i < first.size()) a[std::size_t(i)] = true;
            else if (i > first.size()) b[std::size_t(i - first.size() - 1)] = true;
        }
}

// Counts ranges that touch none of [from, to) of the line.
int strayRanges(const std::vector<bool>& covered, qsizetype from, qsizetype to) {
    int n = 0;
    for (qsizetype i = 0; i < qsizetype(covered.size());) {
        if (!covered[std::size_t(i)]) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < qsizetype(covered.size()) && covered[std::size_t(j)]) ++j;
        n += j <= from || i >= to;
        i = j;
    }
    return n;
}

void run(const char* name, unsigned firstSeed, int count, bool list) {
    std::map<std::string, Tally> byKind;
    Tally all;
    std::vector<bool> a, b;
    for (int k = 0; k < count; ++k) {
        Random r(firstSeed + unsigned(k));
        const Sample s = sample(r);
        cover(s.first, s.second, a, b);
        int chars = 0, covered = 0;
        for (qsizetype i = s.itemStart; i < s.itemEnd; ++i)
            if (!s.first[i].isSpace()) ++chars, covered += a[std::size_t(i)];
        for (qsizetype i = 0; i < s.secondEnd; ++i)
            if (!s.second[i].isSpace()) ++chars, covered += b[std::size_t(i)];
        Tally& t = byKind[s.kind];
        const bool whole = covered == chars, partly = covered > 0 && !whole;
        const int stray = strayRanges(a, s.itemStart, s.itemEnd) + (s.second.isEmpty() ? 0 : strayRanges(b, 0, s.secondEnd));
        for (Tally* x : {&t, &all}) ++x->items, x->whole += whole, x->partly += partly, x->falseBoxes += stray;
        if (list && (!whole || stray > 0))
            std::printf("  %s %s [%s] [%s]:%s%s\n",
                        partly  ? "PART"
                        : whole ? "STRAY"
                                : "MISS",
                        s.kind.c_str(), qPrintable(s.first), qPrintable(s.second), s.how.c_str(), stray ? " (false box)" : "");
        // An ordinary line, alone and followed by another.
        const QString line = damagedWords(r, ordinary(r)), next = chance(r, 0.5) ? damagedWords(r, ordinary(r)) : QString();
        cover(line, next, a, b);
        const int boxes = strayRanges(a, 0, 0) + strayRanges(b, 0, 0);
        all.lines += 1, all.falseBoxes += boxes;
        if (list && boxes > 0) std::printf("  FALSE [%s] [%s]\n", qPrintable(line), qPrintable(next));
    }
    std::printf(
        "%s (seeds %u to %u): items %d, covered whole %d (%.1f %%), partly %d, missed %d; ordinary lines %d, false boxes %d\n",
        name, firstSeed, firstSeed + unsigned(count) - 1, all.items, all.whole, 100.0 * all.whole / all.items, all.partly,
        all.items - all.whole - all.partly, all.lines, all.falseBoxes);
    for (const auto& [kind, t] : byKind)
        std::printf("  %-8s %4d items  whole %5.1f %%  partly %3d\n", kind.c_str(), t.items, 100.0 * t.whole / t.items,
                    t.partly);
}

}  // namespace

int main(int argc, char** argv) {
    bool list = false;
    int count = 4000;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--list") list = true;
        else if (arg.rfind("--count=", 0) == 0) count = std::max(1, std::stoi(arg.substr(8)));
    }
    run("tuned", 0, count, list);
    const auto begin = std::chrono::steady_clock::now();
    run("held out", 1000000, count, list);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%.1f microseconds per item line and ordinary line (held-out set)\n", 1e6 * seconds / count);
    return 0;
}
