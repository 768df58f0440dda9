// The text half of the privacy scanner: its patterns and their extra tests. Pure functions.
//
// The lines come from text recognition, which damages what it reads in a few known ways:
// underscores and dashes come out as spaces or not at all, and I, l and 1, O and 0 are taken
// for one another. The key patterns accept those forms of their fixed parts; a form that was
// damaged so must still look like a key (digits in it) to count. Numbers that only look like
// phone numbers or secrets (dates with times, versions and addresses, counts, ISBNs, hashes
// named as such) are let through.

#include "effects/PrivacyScanner.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tessary {

namespace {

enum PatternIndex { email, phone, card, stripe, openAi, aws, gitHub, slack, google, generic, patternCount };

// Every letter matches in either case, fixed prefixes included; \d, \s and \b follow Unicode
// (any script's digits and spaces, word boundaries between Unicode letters), as screen text is
// not always ASCII.
constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// A key's separator as read: the underscore or dash (or a typographic dash), alone or with a
// space read on either side of it ("sk_ live", "xoxb - 2048"), a space, or nothing. Inside a
// vendor's key, whose prefix already names it, a dot is what recognition reads for some
// underscores and dashes, alone or beside one ("pk test. GM...", "sk_live._mV...", "1-4. Fu...").
#define SEPARATOR "(?:\\s?[_\\x{2010}-\\x{2015}-]\\s?|\\s)"
#define KEY_SEPARATOR "(?:\\s?(?:[._\\x{2010}-\\x{2015}-]|\\.[_\\x{2010}-\\x{2015}-])\\s?|\\s)"
#define SEP KEY_SEPARATOR "?"
// A space read between the characters of a key's fixed prefix ("A KIA", "gh p_").
#define SPLIT "\\s?"
// A space read early in a key's body, after its first few characters ("ghp_a V53F...").
#define EARLY(chars, rest) "(?:" chars "{1,6}\\s(?=" chars "{" rest "}))?"
// What recognition makes of single characters inside a key: J as }, ] or ), 0 as @, f as # or
// a cent sign, 6 as an accented e, 1 as an apostrophe, and so on. Only the key patterns take
// them, and only between key characters (the generic one at most two).
#define MISREAD "\\}\\{\\[\\]()|#@$%&!?*'\\x{2019}\\x{00A2}-\\x{00A7}\\x{00A9}\\x{00AE}\\x{00C0}-\\x{024F}\\x{20AC}"
#define KEY "[A-Za-z0-9" MISREAD "]"
#define KEY_(more) "[A-Za-z0-9" MISREAD more "]"  // `more` ends in the dash, if any
// A further piece of a key that recognition split off with a space or a separator read apart.
// Pieces with a digit join; so does one of letters alone whose case changes from small to
// capital twice inside it ("JMtoOnMULUYkIx"), as no word of prose does, or of eight capitals or
// more (small type in a recording reads small letters as capitals: "VOMOVNHSWOKFx"), and one or two key
// characters that end the line. The words after a key stay out.
#define RANDOM_LETTERS                                                                                                      \
    "(?-i:(?=[A-Za-z]*[a-z][A-Z][A-Za-z]*[a-z][A-Z])[A-Za-z]{5,}(?![A-Za-z0-9])|[A-Z]{8,}[a-z]?(?![A-Za-z0-9]))"
#define LINE_END_PIECE "[A-Za-z0-9]{1,2}\\s*$"
#define PIECE_AFTER(separator, chars)                                                                                       \
    "(?:" separator "(?:(?=[^\\s\\d]*\\d)" chars "+|" RANDOM_LETTERS "|" LINE_END_PIECE "))*"
#define PIECE(chars) PIECE_AFTER(KEY_SEPARATOR, chars)
// The last pieces of a hexadecimal key may hold no digit, or hold digits read as letters (l or I
// for 1, o for 0, s for 5, t for f): "...f14da5 ledfcedefae", "...eaaf0 I cfff".
// The common top-level domains, for a domain whose last dot was read as a space or that a line
// ends before.
#define TOP_LEVEL_DOMAIN "(?:com|org|net|edu|gov|io|dev|app|info|uk|de|fr|nl|eu|es|ch|se|ca|au|jp)"
#define HEX_TAIL "(?:\\s(?-i:[a-flostI]{1,16})(?=\\s|$)){0,2}"

const std::array<const char*, patternCount> sources = {
    // A space read before a dot of the domain joins, and one after it when a lower-case label
    // follows it.
    // A space read on either side of the @ joins too.
    // An @ read as a copyright or registered sign joins when nothing stands between it and
    // the name and domain. A dot of the domain read as a space joins when a dot follows later,
    // or when the last label is a common top-level domain.
    // An underscore or a comma inside the domain, where neither can stand, is a dot read so
    // ("example_net", "example,org"); so is a comma and a space before a common top-level domain.
    R"([A-Z0-9._%+-]+(?:\s?@\s?|[\x{00A9}\x{00AE}])[A-Z0-9-]+(?:(?:\s?\.(?:\s(?=(?-i:[a-z])))?|[_,](?=[A-Z0-9])|\s(?=[A-Z0-9-]+\s?\.))[A-Z0-9-]+)*)"
    R"((?:(?:\s?\.(?:\s(?=(?-i:[a-z])))?|[_,](?=[A-Z]))(?:[A-Z]{2,}|[A-Z][}\])|!\x{00A9}\x{00AE}])|,?\s)" TOP_LEVEL_DOMAIN
    R"(\b))"
    // An @ read as a letter ("elvo+2faQmail.example.co.uk") after a tag: no host name holds a
    // plus sign, so a name, a plus, a tag run into a domain and a common top-level domain are an
    // address.
    R"(|[A-Z0-9._%-]+\+[A-Z0-9-]{5,}(?:\.[A-Z0-9-]+)*\.)" TOP_LEVEL_DOMAIN R"(\b)",
    R"((?:\+|00)?\d[\d\s().-]{7,}\d)",
    R"(\b(?:\d[ -]?){13,19}\b)",
    // Stripe: secret, publishable and restricted keys, live or test mode; the l of "live" may
    // be read as 1, I, a bar or J, and its "li" as f. A slash is what recognition reads for
    // some J in the key.
    "\\b[spr]" SPLIT "k" SEP "(?:(?:[l1I|J]" SPLIT "i|f)" SPLIT "v" SPLIT "e|t" SPLIT "e" SPLIT "s" SPLIT
    "t)" SEP EARLY(KEY, "8") KEY_("/") "{8,}" PIECE(KEY_("/")),
    // OpenAI secret keys.
    // A piece split off right after the kind ("sk-proj-Y DJa0...") starts it as well; the
    // extra test counts the 16.
    "\\bs" SPLIT "k" SEPARATOR "(?:(?:proj|svcacct|admin)" SEP ")?" KEY_("_-") "+" PIECE(KEY_("_-")),
    // AWS access key IDs.
    // One character lost, up to two inserted, or some misread in the 16 after the prefix leave
    // the key; the extra test wants digits in a damaged one.
    // A space read inside it before any of its characters, a J read as a closing sign inside
    // it, and a last character read as a sign, leave it the key; so do a K read as A ("AAIA")
    // or, in a capital run read whole, as X ("AXIA", never the word "axial"), its I read as U
    // ("AKUA"), and a character read into the prefix ("AXKIA"). A prefix read with two of its
    // letters wrong ("AIGA") is the key in a run of capitals and digits exactly as long as one.
    "\\b(?:A" SPLIT "(?:K|A|(?-i:X(?=IA[A-Z0-9]{15}))|[A-Z]" SPLIT "K)" SPLIT "[I1lT|U]" SPLIT
    "A|(?-i:A[A-Z]{2}A(?=[A-Z0-9]{16}(?![A-Za-z0-9]))))(?:\\s(?=[A-Z0-9]))?(?:(?:[A-Z0-9]|[\\]\\[|}{)/\\\\.](?=[A-Z0-9]))"
    "(?:\\s(?=[A-Z0-9]))?){14,17}(?:[A-Z0-9]|[" MISREAD "])(?![A-Za-z0-9])",
    // GitHub personal, OAuth, user-to-server, server-to-server and refresh tokens.
    // After an underscore, a first piece of any length: the token's length tells how far it goes.
    // Before an underscore, a g read as B, s or 8 ("Bho_", "sho_") leaves the prefix.
    "\\b(?:g" SPLIT "h" SPLIT "[pous0r]|(?-i:[Bs8]h[pous](?=_)))(?:" SEP EARLY(KEY, "20") KEY
    "{20,}" PIECE(KEY) "|\\s?_\\s?" KEY_(".") "{4,})",
    // Slack bot, user, app, refresh and session tokens.
    "\\bx" SPLIT "[o0]" SPLIT "x" SPLIT "[baprs]" SEP EARLY(KEY_("-"), "10") KEY_("-") "{10,}" PIECE(KEY_("-")),
    // Google API keys; a slash too is what recognition reads for some of their characters, and
    // so is one colon or semicolon between two of them ("...ao8:XIFSp...", "...jmO;Wpcn..."),
    // where more would be a list.
    "\\bA" SPLIT "[I1l|]" SPLIT "z" SPLIT "a" SPLIT KEY_("_/-") "+(?:[:;](?=[A-Za-z0-9])" KEY_("_/-") "+)?" PIECE(KEY_("_/-")),
    // Generic secrets: a run of four or more key characters with a digit in it (recognition
    // splits keys anywhere, a phone-like first piece included), misread ones and split-off
    // pieces after it; the extra test counts the characters, letters and digits. A word without
    // a digit takes no pieces, so a word before a key does not swallow it. A dot is no
    // separator here (dots join names and addresses); inside a run, a dot before a key
    // character counts as misread, like a slash or backslash (read for j, J or l).
    "\\b(?=" KEY_("/\\\\_-") "*?\\d)[A-Za-z0-9_-](?:" KEY_(
        "/\\\\_-") "|\\.(?=[A-Za-z0-9])){3,}" PIECE_AFTER(SEPARATOR, KEY_("/\\\\_-")) HEX_TAIL,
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

QRegularExpression compile(const char* source) {
    QRegularExpression re(QString::fromLatin1(source), options);
    re.optimize();
    return re;
}

// Whether `re` matches `text` from `start` on (anchored there) through at least `end`.
bool coversFrom(const QRegularExpression& re, const QString& text, qsizetype start, qsizetype end) {
    const auto m = re.match(text, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() && m.capturedEnd() >= end;
}

// Whether the number at `start` is named as an ISBN.
bool isbn(const QString& text, qsizetype start) {
    static const QRegularExpression nameBefore = compile(R"(\bISBN(?:-1[03])?:?\s*$)");
    return nameBefore.match(QStringView(text).left(start)).hasMatch();
}

// What the phone pattern takes for a number but is not one: a date, with or without a time
// after it (the pattern stops at the colon: "2026-12-14 21"), its colons read as dots or lost
// ("2026-02-09 100157"), its dashes lost too ("20260524 173134"); a range of years ("1998-2017"); a year followed by small numbers, as
// the columns of a table read with single spaces ("2030 97 355", "12 2024 45 678 0.75"); a dotted run of four or more
// groups (a version or an address); a count in thousands ("3 221 225 472") or one followed by
// a unit ("52428800 bytes"); an ISBN.
bool harmlessNumber(const QString& text, qsizetype start, qsizetype end) {
    static const QRegularExpression date = compile(
        R"((?:\d{1,4}[./-]\d{1,2}[./-]\d{1,4}|(?:19|20)\d\d(?:0[1-9]|1[0-2])(?:0[1-9]|[12]\d|3[01])(?=[\sT]+\d))(?:[\sT]+\d{1,2}(?:[:.]?\d){0,5})?(?!\d))");
    static const QRegularExpression years = compile(
        R"((?:19|20)\d\d\s?[\x{2010}-\x{2015}-]\s?(?:19|20)\d\d(?!\d)|(?:\d{1,3}\s+)?(?:19|20)\d\d(?:\s+\d{1,3}(?:[.,]\d{1,3})?){2,}(?![\d.-]))");
    static const QRegularExpression dotted = compile(R"(\d{1,4}(?:\.\d{1,4}){3,}(?![\d.]))");
    static const QRegularExpression thousands = compile(R"([1-9]\d{0,2}(?:([ .\x{202F}\x{00A0}])\d{3})(?:\1\d{3})+(?!\d))");
    static const QRegularExpression unit = compile(
        R"(\G\s*(?:bytes?|[kKMGTP]i?B|B|bits?|items?|files?|rows?|lines?|words?|frames?|samples?)\b)");
    if (coversFrom(date, text, start, end) || coversFrom(dotted, text, start, end) ||
        coversFrom(thousands, text, start, end) || coversFrom(years, text, start, end))
        return true;
    if (unit.match(text, end, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
        return true;
    return isbn(text, start);
}

// A long run that the line itself names as a hash: a commit, tree or parent in version
// control, a digest or checksum ("sha256:...", "md5 ..."). Its characters are not checked for
// hexadecimal digits, as recognition reads some of them as O, l or S.
bool namedHash(const QString& text, qsizetype start) {
    static const QRegularExpression nameBefore = compile(
        R"(\b(?:commit|tree|parent|object|revision|rev|hash|digest|checksum|sha-?(?:1|224|256|384|512)(?:sum)?|md5(?:sum)?|blake2b?)[\s:;=]*$)");
    return nameBefore.match(QStringView(text).left(start)).hasMatch();
}

// The capitals and the small l that recognition reads for digits of a random key.
int digitLookAlikes(QStringView text) {
    int n = 0;
    for (QChar c : text) n += QStringView(u"OISBZGl|").contains(c);
    return n;
}

// What the letters of a token say of it. Random characters have letters of both cases that
// change case again and again (the alphabet run on in capitals changes once; small type in a
// recording reads many small letters as capitals, c, o, s, v, w, x and z above all, so the
// changes can be few for the letters) and few vowels (a fifth of the letters, near two fifths
// in words), and few runs of four or more small letters (the words of a name in mixed case):
// "OBSOLETE_SIZZLES" and "loadObsoleteSizzles2" are no key.
// The capitals O and I are as often a key's 0 and 1 read so: wordsLikeBesideDigits() judges the
// letters without them.
struct Letters {
    int digits = 0, upper = 0, lower = 0, vowels = 0, caseChanges = 0, inWords = 0, digitVowels = 0;
    int letters() const { return upper + lower; }
    bool mixed() const { return upper >= 3 && lower >= 3; }
    bool wordsLike() const { return 3 * vowels > letters() || 2 * inWords > letters(); }
    bool wordsLikeBesideDigits() const { return vowelsOfWords() || 2 * inWords > letters(); }
    bool random() const { return digits >= 1 && mixed() && !wordsLike() && caseChanges >= 3; }
    bool vowelsOfWords() const { return 3 * (vowels - digitVowels) > letters() - digitVowels; }
};

Letters lettersOf(QStringView text) {
    Letters l;
    int smallRun = 0;
    QChar last;
    const auto endRun = [&] {
        l.inWords += smallRun >= 4 ? smallRun : 0;
        smallRun = 0;
    };
    for (QChar c : text) {
        if (c.isLower() && c.unicode() < 0x80) ++smallRun;
        else endRun();
        if (c.unicode() >= 0x80) continue;
        l.digits += c.isDigit();
        l.upper += c.isUpper();
        l.lower += c.isLower();
        l.vowels += QStringView(u"aeiouAEIOU").contains(c);
        l.digitVowels += c == u'O' || c == u'I';
        if (c.isLetter()) {
            l.caseChanges += !last.isNull() && last.isUpper() != c.isUpper();
            last = c;
        }
    }
    endRun();
    return l;
}

bool passesExtraTest(int pattern, const QString& text, qsizetype start, qsizetype length) {
    const QStringView matched = QStringView(text).mid(start, length);
    switch (pattern) {
    case phone: {
        const int digits = countOf(matched).digits;
        return digits >= 8 && digits <= 15 && !harmlessNumber(text, start, start + length);
    }
    case stripe: {
        // Read apart or run together, the key part after the mode must hold a digit.
        static const QRegularExpression intact = compile(R"(^(?:sk|pk|rk)_(?:live|test)_)");
        static const QRegularExpression prefix = compile("^(?:sk|pk|rk)" SEP "(?:live|[l1I|J]ive|fve|test)" SEP);
        const auto m = prefix.match(matched);
        return intact.match(matched).hasMatch() || countOf(matched.mid(m.capturedLength())).digits >= 1;
    }
    case openAi: {
        // A space for the dash, or a dash lost inside, leaves words that must still look like a
        // key; a space read beside a dash, or a character or two misread, leave a key. So does a
        // space or two read into the body after a kind read whole ("sk-proj-"): the pieces
        // after it look like a key already, or the pattern would not have taken them.
        static const QRegularExpression intact = compile(R"(^sk-[A-Za-z0-9_-]+$)");
        static const QRegularExpression named = compile(R"(^sk-(?:proj|svcacct|admin)-[A-Za-z0-9])");
        static const QRegularExpression spaceByDash = compile(R"(\s(?=[_-])|(?<=[_-])\s)");
        QString squeezed = matched.toString();
        squeezed.remove(spaceByDash);
        qsizetype misread = 0;
        for (QChar c : squeezed)
            misread += c.isSpace() || (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'-')) ? 0 : 1;
        const bool key = intact.match(squeezed).hasMatch() ||
                         (misread <= 2 && !squeezed.contains(u' ') && countOf(matched).digits >= 1) ||
                         (misread <= 2 && squeezed.count(u' ') <= 2 && named.match(squeezed).hasMatch());
        const qsizetype body = squeezed.size() - squeezed.count(u' ') - 3;  // after "sk-"
        squeezed.fill(QChar(u' '));
        return body >= 16 && (key || countOf(matched).digits >= 4);
    }
    case aws: {
        // Spaces read inside a damaged one: a few, not a row of words.
        static const QRegularExpression intact = compile(R"(^AK[I1lT|]A[A-Z0-9]{16}$)");
        return intact.match(matched).hasMatch() || (countOf(matched.mid(4)).digits >= 2 && matched.count(u' ') <= 3);
    }
    case gitHub: {
        // The prefix and at least 20 characters, spaces read into it aside.
        static const QRegularExpression intact = compile(R"(^gh[pousr]_)");
        const qsizetype characters = matched.size() - matched.count(u' ');
        return characters >= 24 && (intact.match(matched).hasMatch() || countOf(matched.mid(3)).digits >= 1);
    }
    case google: {
        // The key's characters, without the spaces read into it: the prefix and 30 or more.
        int keyCharacters = 0;
        for (QChar c : matched) keyCharacters += c.isSpace() ? 0 : 1;
        return keyCharacters >= 34;
    }
    case generic: {
        // 32 or more characters without the spaces read into it, at most two of them misread,
        // four digits and four letters. Recognition takes a few digits of a key for letters
        // (0 for O, 5 for S, 1 for I or l, 8 for B, 2 for Z, 6 for G) and drops a character
        // now and then: one or two characters lost still leave a key whose letters are not
        // words, and in a token that is plainly random those letters count as the digits they
        // may be.
        // In a hexadecimal run (no letter past f but those read for its digits) the signs read
        // for an f are that f.
        const bool hexadecimal = std::none_of(matched.begin(), matched.end(), [](QChar c) {
            return c.unicode() < 0x80 && c.isLetter() && !(c >= u'a' && c <= u'f') && !QStringView(u"lostI").contains(c);
        });
        // A closing sign between two letters or digits is a J, j, l or I read so, the way
        // recognition reads the tall thin strokes of small type: "eqKEUSt|MdpVm6mz...".
        const auto keyCharacter = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
        qsizetype characters = 0, misread = 0;
        for (qsizetype i = 0; i < matched.size(); ++i) {
            const QChar c = matched[i];
            if (c.isSpace()) continue;
            ++characters;
            if (hexadecimal && QStringView(u"#\u00a2\u00a3").contains(c)) continue;
            if (QStringView(u"|)]}").contains(c) && i > 0 && i + 1 < matched.size() && keyCharacter(matched[i - 1]) &&
                keyCharacter(matched[i + 1]))
                continue;
            misread += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'_' || c == u'-' ? 0 : 1;
        }
        const Counts c = countOf(matched);
        if (misread > 2 || c.letters < 4 || namedHash(text, start)) return false;
        if (characters >= 32 && c.digits >= 4) return true;
        // A hexadecimal key read a character or two short: no word or name is so long a run of
        // hexadecimal digits.
        if (hexadecimal && characters >= 30 && c.digits >= 8) return true;
        const Letters l = lettersOf(matched);
        // Three digits in a full-length run of random letters, whose 0 and 1 read as O and I
        // make it look rich in vowels ("C29SOBUROPgWHER7IEVZejra}pSIGORp").
        if (characters >= 32 && c.digits >= 3 && l.mixed() && l.caseChanges >= 3 && !l.wordsLikeBesideDigits()) return true;
        if (characters < 30 || !l.mixed() || l.wordsLike()) return false;
        return c.digits >= 4 || (l.random() && c.digits + digitLookAlikes(matched) >= 4);
    }
    default: return true;
    }
}

// The least length of a vendor's key that says so by its prefix, the prefix included; 0 for the
// other kinds.
int keyLength(int pattern) {
    switch (pattern) {
    case stripe: return 32;
    case openAi: return 40;  // "sk-proj-" and at least 32
    case gitHub: return 40;
    case google: return 39;
    default: return 0;
    }
}

// `range` grown over the pieces after it, each one space apart, while it holds fewer key
// characters than the key must have: what a space split off a key read short is the key's own,
// though it holds no digit or was read damaged ("ghs_UkXwPg6j081E2uqrON1 OnL.cjeDSMzo0LTuG2").
// A piece of small letters alone, marks around them aside ("(primary)"), is a word of the
// sentence after a key that lost a character.
PrivacyScanner::Range toKeyLength(const QString& text, PrivacyScanner::Range range, int length) {
    static const QRegularExpression piece = compile("[A-Za-z0-9" MISREAD ".,'/_-]+");
    if (length == 0) return range;
    qsizetype end = range.start + range.length;
    qsizetype characters = range.length - QStringView(text).mid(range.start, range.length).count(u' ');
    const auto pieceEnd = [&](qsizetype from) {
        const auto m = piece.match(text, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        return m.hasMatch() ? m.capturedEnd() : from;
    };
    // The rest of the last piece first ("QL," of "...PO4QL, TOBI"), then whole pieces.
    if (characters < length) {
        const qsizetype e = pieceEnd(end);
        characters += e - end;
        end = e;
    }
    const qsizetype matchedEnd = range.start + range.length;
    while (characters < length && end + 1 < text.size() && text[end] == u' ') {
        const qsizetype e = pieceEnd(end + 1);
        const QStringView next = QStringView(text).mid(end + 1, e - end - 1);
        const auto wordLetters = [](QChar c) { return (c >= u'a' && c <= u'z') || !c.isLetterOrNumber(); };
        // A bar alone is a 1, l or I read apart, where a piece of the key goes on after it.
        const bool bar = next == u"|" && e + 1 < text.size() && text[e] == u' ' && text[e + 1].isLetterOrNumber();
        if (next.isEmpty() || (!bar && std::all_of(next.begin(), next.end(), wordLetters))) break;
        characters += e - end - 1;
        end = e;
    }
    // A full stop or comma after the last piece, the rest of the matched one included, ends
    // the sentence.
    while (end > matchedEnd && (text[end - 1] == u'.' || text[end - 1] == u',')) --end;
    return {range.start, end - range.start};
}

// Whether a Google key matched as `range` was read short, and is judged as `grown` over the
// pieces after it: a first piece with digits in it, or one whose prefix was read in its own
// case ("AIza", "Alza") with a capital or digit after it ("AlzaldhZK YTSg IshqBs..."), a
// name's never, before pieces whose letters are no words.
bool googleReadShort(const QString& text, PrivacyScanner::Range range, PrivacyScanner::Range grown) {
    static const QRegularExpression keyPrefix = compile("^(?-i:A" SPLIT "[I1l|]" SPLIT "z" SPLIT "a[A-Za-z0-9]*[A-Z0-9])");
    const QStringView matched = QStringView(text).mid(range.start, range.length);
    if (countOf(matched).digits >= 2 && range.length >= 20) return true;
    return keyPrefix.match(matched).hasMatch() &&
           !lettersOf(QStringView(text).mid(grown.start + 4, grown.length - 4)).wordsLike();
}

// How a piece of a line next to a generic key, one space apart, stands to it: `random` when it
// is made of key characters in no shape a word or number has (letters with digits, or a small
// letter before a capital: "SplU", "gRBEZ"), `filler` when it is one or two key characters or a
// number of up to three digits (a character split off alone: "1", "Ye"), `apart` otherwise.
enum class PieceShape { random, filler, apart };

PieceShape pieceShape(QStringView piece) {
    static const QRegularExpression keyCharacters = compile("^" KEY_("/\\\\_-") "+$");
    if (piece.isEmpty() || !keyCharacters.match(piece).hasMatch()) return PieceShape::apart;
    const Counts c = countOf(piece);
    bool smallThenCapital = false;
    for (qsizetype i = 1; i < piece.size(); ++i) smallThenCapital |= piece[i - 1].isLower() && piece[i].isUpper();
    if ((c.digits > 0 && c.letters > 0) || smallThenCapital) return PieceShape::random;
    if (piece.size() <= 2 || (c.digits == piece.size() && piece.size() <= 3)) return PieceShape::filler;
    return PieceShape::apart;
}

// `range`, a generic key's run with letters in it, grown over the pieces a false space split
// off it on either side: random pieces, and one filler between two of them ("a89W SplU 1
// E9DF...", "...dcOE Ye V8Q6..."). A full stop or comma after a last piece ends the sentence
// and the key. None when nothing joins, or when what joins is no key.
std::optional<PrivacyScanner::Range> withSplitPieces(const QString& text, PrivacyScanner::Range range) {
    if (countOf(QStringView(text).mid(range.start, range.length)).letters == 0) return std::nullopt;
    qsizetype start = range.start, end = range.start + range.length;
    for (qsizetype probe = start, fillers = 0; probe >= 2 && text[probe - 1] == u' ' && !text[probe - 2].isSpace();) {
        qsizetype s = probe - 1;
        while (s > 0 && !text[s - 1].isSpace()) --s;
        const PieceShape shape = pieceShape(QStringView(text).mid(s, probe - 1 - s));
        if (shape == PieceShape::apart || (shape == PieceShape::filler && ++fillers > 1)) break;
        probe = s;
        if (shape == PieceShape::random) start = s, fillers = 0;
    }
    for (qsizetype probe = end, fillers = 0; probe + 1 < text.size() && text[probe] == u' ' && !text[probe + 1].isSpace();) {
        qsizetype e = probe + 1;
        while (e < text.size() && !text[e].isSpace()) ++e;
        const qsizetype wordEnd = e;
        while (e > probe + 1 && QStringView(u".,;").contains(text[e - 1])) --e;
        const PieceShape shape = pieceShape(QStringView(text).mid(probe + 1, e - probe - 1));
        if (shape == PieceShape::apart || (shape == PieceShape::filler && ++fillers > 1)) break;
        probe = e;
        if (shape == PieceShape::random) end = e, fillers = 0;
        if (e < wordEnd) break;
    }
    // A number of four digits or more that the run starts with is a column before the key
    // ("4 1999 kqiLPN4Q..."), not a piece of it.
    qsizetype number = start;
    while (number < end && text[number].isDigit()) ++number;
    if (number - start >= 4 && number < end && text[number] == u' ') start = number + 1;
    if (start == range.start && end == range.start + range.length) return std::nullopt;
    // A key is split a few times, one of its pieces is long, and its vowels are few: a row of
    // short codes ("gTk4 Qt6 wxW3 libX11 v2 ...") or of names ("iPhone15 ProMax eSIM ...") is
    // no key.
    const QStringView joined = QStringView(text).mid(start, end - start);
    qsizetype spaces = 0, longest = 0, piece = 0;
    for (QChar c : joined) {
        piece = c == u' ' ? 0 : piece + 1;
        spaces += c == u' ';
        longest = std::max(longest, piece);
    }
    if (spaces > 3 || longest < 12 || lettersOf(joined).vowelsOfWords()) return std::nullopt;
    return PrivacyScanner::Range{start, end - start};
}

#undef PIECE
#undef PIECE_AFTER
#undef HEX_TAIL
#undef LINE_END_PIECE
#undef RANDOM_LETTERS
#undef KEY_
#undef KEY
#undef MISREAD
#undef SEP
#undef SPLIT
#undef EARLY
#undef KEY_SEPARATOR
#undef SEPARATOR

// The digit that recognition often reads as this letter or sign, or 0 when there is none.
char16_t digitReadAs(QChar c) {
    switch (c.unicode()) {
    case u'O':
    case u'o': return u'0';
    case u'I':
    case u'i':
    case u'l':
    case u'|':
    case u'!':
    case u'U':
    case u'u':
    case u't':
    case u'L': return u'1';
    case u'Z': return u'2';
    case u'A':
    case u'a': return u'4';
    case u'S':
    case u's': return u'5';
    case u'G': return u'6';
    case u'T': return u'7';
    case u'B': return u'8';
    case u'g': return u'9';
    default: return 0;
    }
}

// Where `pattern` matches `view`, all found before the caller changes any of it: a match holds
// the text it matched, and a change while it does would leave a copy of what was read behind.
std::vector<PrivacyScanner::Range> matchesIn(const QRegularExpression& pattern, const QString& view) {
    std::vector<PrivacyScanner::Range> found;
    for (auto it = pattern.globalMatch(view); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.capturedStart(), m.capturedLength()});
    }
    return found;
}

// The line as the number patterns read it: a word of digits that recognition damaged in a few
// places ("411l", "A111", "4U11") reads as the digits it shows, so that a number in groups is
// judged, and hidden, whole rather than from its first undamaged group on. A word counts when
// every character is a digit or a look-alike and it holds at least as many digits as
// look-alikes, or is a country code of one look-alike; other words ("at", "Q1", "iOS") stay as
// read. Every character keeps its place, so ranges found here are ranges of the line.
QString numbersAsShown(const QString& text) {
    QString view = text;
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || digitReadAs(c) != 0; };
    for (qsizetype start = 0; start < view.size();) {
        if (!isWordCharacter(view[start])) {
            ++start;
            continue;
        }
        qsizetype end = start;
        int digits = 0, lookAlikes = 0;
        bool other = false;
        for (; end < view.size() && isWordCharacter(view[end]); ++end) {
            if (view[end].isDigit()) ++digits;
            else if (digitReadAs(view[end]) != 0) ++lookAlikes;
            else other = true;
        }
        // A country code of one character after a plus sign, groups of digits after it, is a
        // digit read so ("+l 737 975 1806").
        const bool countryCode = start > 0 && view[start - 1] == u'+' && end - start == 1 && end + 1 < view.size() &&
                                 view[end] == u' ' && view[end + 1].isDigit();
        if (!other && lookAlikes > 0 && (digits >= lookAlikes || countryCode))
            for (qsizetype i = start; i < end; ++i)
                if (!view[i].isDigit()) view[i] = QChar(digitReadAs(view[i]));
        start = end;
    }
    // A dollar sign between digits is a 5 read so ("5$49407365822026"), and so are two to four
    // of them standing as a group between groups of digits ("97 $$ 33"), one starting a group
    // of four between two others ("4773 $867 1096"), the first of a card's groups ("$244 1457
    // 7239 4728") or a card's digits joined ("$561566196675532"), and one or two starting the
    // exchange after an area code in brackets ("(416) $55-0157", "(842) $$5-4233"); one before
    // a number is a price's. Matched on the words read as digits above, so that an area code
    // read with a letter ("(B42)") counts.
    static const QRegularExpression dollarsForFives = compile(
        R"re((?<=\d )(?:\${2,4}(?= \d)|(?<=\d{4} )\$(?=\d{3} \d{4}(?!\d))))re"
        R"re(|(?<=\(\d{3}\) )(?:\$(?=\d{2}[-.]\d{4}(?!\d))|\$\$(?=\d[-.]\d{4}(?!\d))))re"
        R"re(|(?<![\d$])\$(?=\d{3}(?: \d{4}){3}(?!\d)|\d{12,18}(?!\d)))re");
    for (qsizetype i = 1; i + 1 < view.size(); ++i)
        if (view[i] == u'$' && view[i - 1].isDigit() && view[i + 1].isDigit()) view[i] = u'5';
    if (view.contains(u'$'))
        for (const PrivacyScanner::Range& r : matchesIn(dollarsForFives, view))
            for (qsizetype i = r.start; i < r.start + r.length; ++i) view[i] = u'5';
    // A 1 that ends a card's first group read as a closing mark or a bar ("379] 524839 14919",
    // "411| 1111 1111 1111"): only before the rest of a card's layout, and not closing a
    // bracket or a bar opened before the group.
    static const QRegularExpression markForOne = compile(
        R"re((?<![\w\[{(|])\d{3}\K[\]}|](?= \d{6} \d{5}(?!\d)| \d{4} \d{4} \d{4}(?!\d)))re");
    if (view.contains(u']') || view.contains(u'}') || view.contains(u'|'))
        for (const PrivacyScanner::Range& r : matchesIn(markForOne, view)) view[r.start] = u'1';
    // An international number in small groups with its plus sign read as "#" ("#33 1 74 50 15
    // 66"), or a group of two of it read as two capitals that look like digits ("SO" for 50,
    // "BS" for 85): words of two capitals count only among such groups after a plus sign.
    static const QRegularExpression international = compile(
        R"((?<![\w#+])[+#]\d{1,3}(?: (?:\d{1,4}|(?-i:[A-Z]{2}))){3,6}(?!\w))");
    if (view.contains(u'+') || view.contains(u'#')) {
        for (const PrivacyScanner::Range& r : matchesIn(international, view)) {
            const qsizetype end = r.start + r.length;
            int digits = 0;
            bool digitsOnly = true;
            for (qsizetype i = r.start + 1; i < end && digitsOnly; ++i) {
                digitsOnly = view[i] == u' ' || view[i].isDigit() || digitReadAs(view[i]) != 0;
                digits += view[i] != u' ';
            }
            // As long as an international number is: a hash before a few small numbers is an
            // issue's or a row's.
            if (!digitsOnly || digits < 10) continue;
            view[r.start] = u'+';
            for (qsizetype i = r.start + 1; i < end; ++i)
                if (view[i] != u' ' && !view[i].isDigit()) view[i] = QChar(digitReadAs(view[i]));
        }
    }
    return view;
}

// The words of the line that may be a joined card number read mostly as letters
// ("ausumasiisiia41" for 4111111111111111 in small type, or "4uiiaiiii1" with some of its ones
// run together): 8 to 19 letters and digits, a digit and a letter among them, and no more than
// a quarter of them neither a digit nor a letter read for one. Marks around the word stay out.
std::vector<PrivacyScanner::Range> garbledNumbers(const QString& text) {
    std::vector<PrivacyScanner::Range> words;
    for (qsizetype start = 0; start < text.size();) {
        if (!text[start].isLetterOrNumber()) {
            ++start;
            continue;
        }
        qsizetype end = start;
        int digits = 0, lookAlikes = 0;
        for (; end < text.size() && text[end].isLetterOrNumber(); ++end) {
            if (text[end].isDigit()) ++digits;
            else if (digitReadAs(text[end]) != 0) ++lookAlikes;
        }
        const qsizetype length = end - start;
        if (length >= 8 && length <= 19 && digits >= 1 && lookAlikes >= 1 && 4 * (digits + lookAlikes) >= 3 * length)
            words.push_back({start, length});
        start = end;
    }
    return words;
}

bool overlaps(const PrivacyScanner::Range& a, const PrivacyScanner::Range& b) {
    return a.length > 0 && b.length > 0 && a.start < b.start + b.length && b.start < a.start + a.length;
}

// `range` added to `list`, widened over (and in place of) every range of it that it overlaps.
void mergeInto(std::vector<PrivacyScanner::Range>& list, PrivacyScanner::Range range) {
    std::erase_if(list, [&](const PrivacyScanner::Range& r) {
        if (!overlaps(r, range)) return false;
        const qsizetype end = std::max(r.start + r.length, range.start + range.length);
        range.start = std::min(r.start, range.start);
        range.length = end - range.start;
        return true;
    });
    list.push_back(range);
}

// A group of digits of a number as read: [start, end) of the line.
struct DigitGroup {
    qsizetype start = 0, end = 0;
    int digits() const { return int(end - start); }
};

// The runs of digit groups on the line, each group apart from the next by one space, dash or
// dot (recognition joins the columns of a table, a card's expiry and its security code with
// single spaces, so a run can hold more than one number, and reads some spaces as dots). A group touching a letter is part of a word
// ("1Z", "AA1") and ends the run.
std::vector<std::vector<DigitGroup>> digitRuns(const QString& view) {
    std::vector<std::vector<DigitGroup>> runs;
    std::vector<DigitGroup> run;
    const auto endRun = [&] {
        if (!run.empty()) runs.push_back(std::move(run));
        run.clear();
    };
    for (qsizetype i = 0; i < view.size();) {
        if (!view[i].isDigit()) {
            ++i;
            continue;
        }
        DigitGroup g{i, i};
        while (g.end < view.size() && view[g.end].isDigit()) ++g.end;
        const bool wordBefore = g.start > 0 && view[g.start - 1].isLetter();
        const bool wordAfter = g.end < view.size() && view[g.end].isLetter();
        if (wordBefore || wordAfter) {
            endRun();
        } else {
            // One space, dash or dot between groups, or a dash or dot with a space read beside it.
            const auto separator = [](QChar c) { return c == u' ' || c == u'-' || c == u'.'; };
            const qsizetype gap = run.empty() ? 0 : g.start - run.back().end;
            const QChar a = gap >= 1 ? view[run.back().end] : QChar(), b = gap == 2 ? view[run.back().end + 1] : QChar();
            const bool apart = gap == 1 ? separator(a)
                                        : gap == 2 && separator(a) && separator(b) && (a == u' ') != (b == u' ');
            if (!run.empty() && !apart) endRun();
            run.push_back(g);
        }
        i = g.end;
    }
    endRun();
    return runs;
}

// Whether groups [first, last] of a run can be one card number as printed or as read: 13 to 19
// digits in one group, or in groups of 4 or more (printed groups read as one) with at most one
// of 3 (a group read a digit short, or the last of a 19-digit number), or in one long group and
// a last one of a digit or two.
bool cardLike(const std::vector<DigitGroup>& run, std::size_t first, std::size_t last) {
    int digits = 0, short3 = 0;
    // A joined number whose last digit or two a false space split off ("49778459555922 16").
    const bool splitEnd = last == first + 1 && run[first].digits() >= 12 && run[last].digits() <= 2;
    for (std::size_t i = first; i <= last; ++i) {
        const int n = run[i].digits();
        digits += n;
        if (first != last && n < 3 && !splitEnd) return false;
        short3 += n == 3;
    }
    return digits >= 13 && digits <= 19 && short3 <= 1 && last - first < 5;
}

// Whether groups [first, last] are laid out as issuers print card numbers: 4-4-4-4 (and a
// further 3 for 19 digits), 4-6-5, 4-6-4, or one group.
bool printedAsCard(const std::vector<DigitGroup>& run, std::size_t first, std::size_t last) {
    std::vector<int> sizes;
    for (std::size_t i = first; i <= last; ++i) sizes.push_back(run[i].digits());
    return sizes.size() == 1 || sizes == std::vector<int>{4, 4, 4, 4} || sizes == std::vector<int>{4, 4, 4, 4, 3} ||
           sizes == std::vector<int>{4, 6, 5} || sizes == std::vector<int>{4, 6, 4};
}

QString digitsOf(const QString& view, const std::vector<DigitGroup>& run, std::size_t first, std::size_t last) {
    QString digits;
    for (std::size_t i = first; i <= last; ++i) digits += QStringView(view).mid(run[i].start, run[i].digits());
    return digits;
}

// The card numbers on the line (read through `view`), or with `failing`, the stretches that
// could be card numbers but fail the check digit. Every run of groups that starts and ends on a
// group boundary is tried, so a card is found beside its expiry, its security code, a row
// number or other columns. A number printed as a card is preferred to one that takes in a
// neighbour; of the rest, the earlier and the longer one.
std::vector<PrivacyScanner::Range> cardStretches(const QString& view, const QString& text, bool failing) {
    struct Candidate {
        PrivacyScanner::Range range;
        bool printed;
    };
    std::vector<Candidate> candidates;
    for (const auto& run : digitRuns(view))
        for (std::size_t first = 0; first < run.size(); ++first)
            for (std::size_t last = first; last < run.size() && last - first < 5; ++last) {
                if (!cardLike(run, first, last)) continue;
                QString digits = digitsOf(view, run, first, last);
                const bool valid = PrivacyScanner::luhn(digits);
                digits.fill(QChar(u' '));
                if (valid == failing || isbn(text, run[first].start)) continue;
                candidates.push_back({{run[first].start, run[last].end - run[first].start}, printedAsCard(run, first, last)});
            }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.printed != b.printed) return a.printed;
        if (a.range.start != b.range.start) return a.range.start < b.range.start;
        return a.range.length > b.range.length;
    });
    std::vector<PrivacyScanner::Range> chosen;
    for (const Candidate& c : candidates)
        if (std::none_of(chosen.begin(), chosen.end(), [&](const auto& r) { return overlaps(r, c.range); }))
            chosen.push_back(c.range);
    if (!failing) {
        // A neighbour (a year, an order or row id) can pass the check digit with the first
        // groups of a card and be chosen in its place, leaving the card's last group out. Which
        // of the two is the card cannot be told from the digits: every digit of a passing
        // stretch is covered, the neighbour too where it must be.
        const auto coveredDigit = [&](qsizetype i) {
            return !view[i].isDigit() || std::any_of(chosen.begin(), chosen.end(),
                                                     [&](const auto& r) { return i >= r.start && i < r.start + r.length; });
        };
        for (const Candidate& c : candidates) {
            bool whole = true;
            for (qsizetype i = c.range.start; i < c.range.start + c.range.length && whole; ++i) whole = coveredDigit(i);
            if (whole) continue;
            mergeInto(chosen, c.range);
        }
    }
    std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return chosen;
}

// The card numbers on the line (or with `failing`, the card-shaped stretches that fail the check
// digit). A "!" right after a number ends a sentence as often as it is a 1 read as a sign: the
// line is read both ways, and a number that passes either way is a card.
std::vector<PrivacyScanner::Range> cardsOnLine(const QString& text, bool failing) {
    QString numbers = numbersAsShown(text);
    std::vector<PrivacyScanner::Range> found = cardStretches(numbers, text, failing);
    if (!numbers.isSharedWith(text)) numbers.fill(QChar(u' '));
    QString plain = text;
    bool marked = false;
    for (qsizetype i = 1; i < plain.size(); ++i)
        if (plain[i] == u'!' && plain[i - 1].isDigit() && (i + 1 == plain.size() || !plain[i + 1].isLetterOrNumber()))
            plain[i] = u' ', marked = true;
    if (marked) {
        QString plainNumbers = numbersAsShown(plain);
        const std::vector<PrivacyScanner::Range> passing = cardStretches(plainNumbers, text, false);
        const auto overlapsAny = [](const std::vector<PrivacyScanner::Range>& list, const PrivacyScanner::Range& r) {
            return std::any_of(list.begin(), list.end(), [&](const auto& other) { return overlaps(other, r); });
        };
        if (failing) {
            std::erase_if(found, [&](const PrivacyScanner::Range& r) { return overlapsAny(passing, r); });
        } else {
            // Where the two readings find overlapping stretches, both are covered.
            for (const PrivacyScanner::Range& r : passing) mergeInto(found, r);
            std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        }
        if (!plainNumbers.isSharedWith(plain)) plainNumbers.fill(QChar(u' '));
    }
    plain.fill(QChar(u' '));
    return found;
}

// A phone number at the end of a run of numbers too long to be one, as a table row reads: the
// run from a bracketed area code on, or after a row number and a year ("11 2022 (536) 555-9860",
// "3 1999 +1 ..."). Nothing when the run is not too long: other long runs are card numbers and
// their neighbours.
std::optional<PrivacyScanner::Range> phoneAfterNeighbours(const QString& view, PrivacyScanner::Range range) {
    static const QRegularExpression rowAndYear = compile(R"(\d{1,3}\s+(?:19|20)\d\d\s+)");
    const qsizetype end = range.start + range.length;
    if (countOf(QStringView(view).mid(range.start, range.length)).digits <= 15) return std::nullopt;
    qsizetype from = view.indexOf(u'(', range.start + 1);
    if (from < 0 || from >= end) {
        const auto m = rowAndYear.match(view, range.start, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedEnd() >= end) return std::nullopt;
        from = m.capturedEnd();
    }
    if (!passesExtraTest(phone, view, from, end - from)) return std::nullopt;
    return PrivacyScanner::Range{from, end - from};
}

// The length of a last group of a phone number read as signs at `end` (" @@" for " 00",
// " O0"): one space, then one to four of @, O, o or 0, ending the line or before a mark. 0 when
// there is none.
qsizetype signsForGroup(const QString& text, qsizetype end) {
    if (end + 1 >= text.size() || text[end] != u' ') return 0;
    qsizetype i = end + 1;
    bool sign = false;
    while (i < text.size() && i - end <= 4 && QStringView(u"@Oo0\u00a9\u00ae").contains(text[i]))
        sign |= !text[i].isDigit(), ++i;
    const bool ends = i == text.size() || !text[i].isLetterOrNumber();
    return sign && ends ? i - end : 0;
}

// Whether the address whose name starts at `start` is the end of a longer name whose
// underscore recognition dropped without a mark ("anna k@" for "anna_k@"): a name of one
// character (none that a person writes to, "to me@" stays as it is) right after a word of
// small letters and digits.
bool underscoreLost(const QString& text, qsizetype start) {
    const qsizetype at = text.indexOf(u'@', start);
    if (at < 0 || at - start > 1) return false;
    qsizetype word = start - 1;
    while (word > 0 && (text[word - 1].isLower() || text[word - 1].isDigit())) --word;
    return word < start - 1 && (word == 0 || text[word - 1].isSpace());
}

// Whether the piece before the address's name, apart by a space, is a lone small letter (an
// initial whose dot or underscore recognition read as a space: "j gonzalez@"), or a bar read
// for one ("| doe@" for "j_doe@"); "a" is a word.
bool initial(const QString& text, qsizetype start) {
    const QChar c = start >= 2 ? text[start - 2] : QChar();
    return ((c.isLower() && c != u'a') || c == u'|') && (start == 2 || text[start - 3].isSpace());
}

// Where the first part of a name starts whose dot recognition read as a space or a comma
// ("draliel elsoto+news@", "elber, nene+work@"): a word of four or more small letters right
// before the name, itself in small letters, that is not a word leading to an address. -1 when
// there is none.
qsizetype firstPartOfName(const QString& text, qsizetype start) {
    static const char16_t* const leading[] = {u"mail",    u"email",  u"from",  u"with",    u"send", u"sent",
                                              u"write",   u"reply",  u"reach", u"contact", u"this", u"here",
                                              u"address", u"please", u"copy",  u"also",    u"then", u"thanks"};
    if (start < 2 || !text[start].isLower() || !text[start - 1].isSpace()) return -1;
    const qsizetype wordEnd = text[start - 2] == u',' ? start - 2 : start - 1;
    qsizetype word = wordEnd;
    while (word > 0 && text[word - 1].isLower() && text[word - 1].unicode() < 0x80) --word;
    if (wordEnd - word < 4 || (word > 0 && !text[word - 1].isSpace())) return -1;
    const QStringView found = QStringView(text).mid(word, wordEnd - word);
    return std::any_of(std::begin(leading), std::end(leading), [&](const char16_t* w) { return found == QStringView(w); })
               ? -1
               : word;
}

// Whether `c` sets a value apart from what stands beside it: a space, or a mark such as = or :.
bool apart(QChar c) {
    return c.isSpace() || c == u'=' || c == u':' || c == u'"' || c == u'\'' || c == u'`' || c == u'<' || c == u'>' ||
           c == u',' || c == u';';
}

// Where a piece of a key starts that a space read early split off the key starting at `start`
// ("Y8 y3Kd...", "oWajM 5eII..."): a few letters and digits that no word is made of, letters
// with digits or a small letter before a capital; `start` when there is none. Numbers and words
// before a key stay out.
qsizetype earlyPieceStart(const QString& text, qsizetype start) {
    if (start < 2 || !text[start - 1].isSpace()) return start;
    qsizetype piece = start - 1;
    while (piece > 0 && text[piece - 1].isLetterOrNumber() && text[piece - 1].unicode() < 0x80) --piece;
    const QStringView before = QStringView(text).mid(piece, start - 1 - piece);
    const bool bounded = piece == 0 || apart(text[piece - 1]);
    const Counts c = countOf(before);
    bool smallThenCapital = false;
    for (qsizetype i = 1; i < before.size(); ++i) smallThenCapital |= before[i - 1].isLower() && before[i].isUpper();
    const bool keyLike = (c.digits > 0 && c.letters > 0) || smallThenCapital;
    return bounded && !before.isEmpty() && before.size() <= 6 && keyLike ? piece : start;
}

// A key or address that recognition split with a space or damaged with a misread character
// is matched from or up to the damage; it is hidden whole: the range grows over the rest of its
// word on either side (up to a space or a mark that sets a value apart, such as = or :). The
// name of an address grows over a piece before it that a space split off at a dot, plus,
// underscore or dash ("anna _k@", "j.smith +billing@").
PrivacyScanner::Range wholeToken(const QString& text, PrivacyScanner::Range range, bool address) {
    const auto joiner = [](QChar c) { return c == u'.' || c == u'+' || c == u'_' || c == u'-'; };
    qsizetype start = range.start, end = range.start + range.length;
    bool joined = false;
    // A comma between the letters of a name is a dot read so ("bertin,nenema@").
    const auto commaForDot = [&](qsizetype i) {
        return address && i >= 1 && i + 1 < text.size() && text[i] == u',' && text[i - 1].isLetterOrNumber() &&
               text[i + 1].isLetterOrNumber();
    };
    for (;;) {
        while (start > 0 && (!apart(text[start - 1]) || commaForDot(start - 1))) --start;
        if (address && !joined) {
            if (const qsizetype first = firstPartOfName(text, start); first >= 0) {
                start = first;
                joined = true;
                continue;
            }
        }
        // "name _k@...": a piece before a space, when the split is at a mark that joins names.
        if (!address || start < 2 || !text[start - 1].isSpace() || apart(text[start - 2])) break;
        if (!joiner(text[start]) && !joiner(text[start - 2]) &&
            !(!joined && (underscoreLost(text, start) || initial(text, start))))
            break;
        joined = true;
        --start;
    }
    if (!address) start = earlyPieceStart(text, start);
    const qsizetype matchedEnd = end;
    while (end < text.size() && !apart(text[end])) ++end;
    // A full stop or comma after the item ends the sentence, not the item.
    while (end > matchedEnd && QStringView(u".,;!?)").contains(text[end - 1])) --end;
    return {start, end - start};
}

// A short word right before a run of digits, made only of letters that recognition reads for
// digits, that makes the run as long as a card number (14 digits or more with it): the run's
// first group, damaged ("ou 1141 11 1117" for "6011 1111 1111 1117"). The range takes it in.
// Phone numbers proper are shorter and keep the words before them ("at 415 555 0132").
PrivacyScanner::Range withDamagedFirstGroup(const QString& text, PrivacyScanner::Range range) {
    if (range.start < 3 || !text[range.start].isDigit() || text[range.start - 1] != u' ') return range;
    qsizetype word = range.start - 1;
    while (word > 0 && digitReadAs(text[word - 1]) != 0 && !text[word - 1].isDigit()) --word;
    const qsizetype length = range.start - 1 - word;
    if (length < 2 || length > 4 || (word > 0 && !text[word - 1].isSpace())) return range;
    if (countOf(QStringView(text).mid(range.start, range.length)).digits + length < 14) return range;
    return {word, range.start + range.length - word};
}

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

// A range accepted on a line, with the pattern that first took it.
struct Accepted {
    PrivacyScanner::Range range;
    int kind;
};

std::vector<Accepted> acceptedRanges(const QString& text);

}  // namespace

const std::vector<QRegularExpression>& PrivacyScanner::patterns() { return compiled().patterns; }

std::vector<PrivacyScanner::Range> PrivacyScanner::sensitiveRanges(const QString& text) {
    std::vector<Range> ranges;
    for (const Accepted& a : acceptedRanges(text)) ranges.push_back(a.range);
    return ranges;
}

std::vector<PrivacyScanner::Range> PrivacyScanner::sensitiveRangesAcross(const QString& first, const QString& second) {
    std::vector<Range> across;
    if (first.isEmpty() || second.isEmpty()) return across;
    QString joined = first + u' ' + second;
    const qsizetype join = first.size();
    for (const Accepted& a : acceptedRanges(joined)) {
        if (a.range.start >= join || a.range.start + a.range.length <= join + 1) continue;
        // Numbers at the end of one line and the start of the next are as often two columns of
        // a table as one number: only a card number (its check digit says so) and a phone
        // number that says it is one (an international prefix, or a bracketed area code) are
        // taken across lines, and one broken at its own dash ("415-555-" and "0176"): a line
        // ends so only inside a number. A line that ends in a dot
        // ends a sentence as often as a domain's label: the address must go on to a dot of its
        // own on the next line, or end there in a common top-level domain.
        static const QRegularExpression saysPhone = compile(R"(\+|\(\d{2,4}\))");
        static const QRegularExpression brokenAtDash = compile(R"(\d{3}[-.]\d{3}-$)");
        static const QRegularExpression dotOfDomain = compile("\\.\\s?[A-Z]{2,}|^" TOP_LEVEL_DOMAIN "$");
        const QStringView matched = QStringView(joined).mid(a.range.start, a.range.length);
        const QStringView onSecond = QStringView(joined).mid(join + 1, a.range.start + a.range.length - join - 1);
        // A sentence's full stop before an address on the next line is no part of its name: an
        // address goes on from a line ending in a dot only where its "@" came before the dot.
        const bool atOnFirst = matched.indexOf(u'@') >= 0 && a.range.start + matched.indexOf(u'@') < join;
        if (a.kind == email && first.endsWith(u'.') && !atOnFirst) continue;
        if ((a.kind == email && dotOfDomain.match(onSecond).hasMatch()) ||
            (a.kind == phone && (saysPhone.match(matched).hasMatch() || brokenAtDash.match(first).hasMatch())) ||
            a.kind == card)
            across.push_back(a.range);
    }
    joined.fill(QChar(u' '));
    return across;
}

#undef TOP_LEVEL_DOMAIN

std::vector<std::size_t> PrivacyScanner::linesAfter(const std::vector<RecognizedLine>& lines, std::size_t l) {
    std::vector<std::size_t> after;
    if (l + 1 < lines.size()) after.push_back(l + 1);
    const auto box = l < lines.size() ? lines[l].boundingBox(0, lines[l].text.size()) : std::nullopt;
    if (!box) return after;
    // On the same row: its middle within the line's height, starting after the line's end and
    // less than two line heights on.
    std::optional<std::size_t> nearest;
    double nearestGap = 2 * box->height();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto other = k == l ? std::nullopt : lines[k].boundingBox(0, lines[k].text.size());
        if (!other || other->midY() < box->minY() || other->midY() > box->maxY()) continue;
        const double gap = other->minX() - box->maxX();
        if (gap >= -0.25 * box->height() && gap < nearestGap) nearest = k, nearestGap = gap;
    }
    if (nearest && *nearest != l + 1) after.push_back(*nearest);
    return after;
}

namespace {

std::vector<Accepted> acceptedRanges(const QString& text) {
    using Range = PrivacyScanner::Range;
    std::vector<Accepted> accepted;
    const Compiled& list = compiled();
    QString numbers = numbersAsShown(text);
    for (std::size_t p = 0; p < list.patterns.size(); ++p) {
        const int kind = list.kinds[p];
        const QString& read = kind == phone || kind == card ? numbers : text;
        std::vector<Range> found;
        if (kind == card) {
            // The pattern's greedy match would take in a neighbour and fail the check digit
            // with it; every stretch it could match is tried instead.
            found = cardsOnLine(text, false);
        } else {
            auto it = list.patterns[p].globalMatch(read);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const Range range{m.capturedStart(), m.capturedLength()};
                if (range.start < 0 || range.length <= 0 || range.start + range.length > text.size()) continue;
                // A GitHub token's first piece may be short, and so may a Google key's read with
                // digits in it or split early: such keys are judged grown to their length.
                Range grown = toKeyLength(read, range, keyLength(kind));
                const bool judgeGrown = kind == gitHub || (kind == google && googleReadShort(read, range, grown));
                const Range judged = judgeGrown ? grown : range;
                bool passes = passesExtraTest(kind, read, judged.start, judged.length);
                // A key whose first few characters a space read early split off is judged with them.
                if (!passes && kind == generic)
                    if (const qsizetype piece = earlyPieceStart(read, range.start); piece < range.start)
                        passes = passesExtraTest(kind, read, piece, range.start + range.length - piece);
                // And one that false spaces split into pieces, each of them plainly random.
                if (!passes && kind == generic)
                    if (const auto pieces = withSplitPieces(read, range);
                        pieces && passesExtraTest(kind, read, pieces->start, pieces->length))
                        passes = true, grown = *pieces;
                if (passes) found.push_back(grown);
                else if (kind == phone)
                    if (const auto number = phoneAfterNeighbours(read, range)) found.push_back(*number);
            }
        }
        for (Range range : found) {
            if (kind != phone && kind != card) range = wholeToken(text, range, kind == email);
            // The bracket around an area code belongs to the number.
            if (kind == phone && range.start > 0 && text[range.start - 1] == u'(') --range.start, ++range.length;
            if (kind == phone) range = withDamagedFirstGroup(text, range);
            // A last digit read as a sign ("0958)", "0958}") is the number's own, and so is a
            // last group read as signs ("53 @@" for "53 00").
            if (kind == phone) {
                const qsizetype end = range.start + range.length;
                if (end < text.size() && QStringView(u"})]|!\u00ae").contains(text[end]) &&
                    (end + 1 == text.size() || !text[end + 1].isLetterOrNumber()))
                    ++range.length;
                else if (const qsizetype group = signsForGroup(text, end)) range.length += group;
            }
            // A match over one accepted before widens it rather than being reported again: a
            // key whose digits were first taken for a card number is hidden whole, once.
            Range merged = range;
            std::optional<std::size_t> first;
            for (std::size_t i = 0; i < accepted.size();) {
                if (!overlaps(accepted[i].range, merged)) {
                    ++i;
                    continue;
                }
                const Range& r = accepted[i].range;
                const qsizetype end = std::max(r.start + r.length, merged.start + merged.length);
                merged.start = std::min(r.start, merged.start);
                merged.length = end - merged.start;
                if (!first) {
                    first = i++;
                } else {
                    accepted.erase(accepted.begin() + std::ptrdiff_t(i));
                }
            }
            if (first) accepted[*first].range = merged;
            else accepted.push_back({range, kind});
        }
    }
    // A copy that holds what was read is overwritten like the line itself.
    if (!numbers.isSharedWith(text)) numbers.fill(QChar(u' '));
    return accepted;
}

}  // namespace

std::vector<PrivacyScanner::Range> PrivacyScanner::cardNumbers(const QString& text) { return cardsOnLine(text, false); }

std::vector<PrivacyScanner::Range> PrivacyScanner::unconfirmedCardNumbers(const QString& text) {
    std::vector<Range> failing = cardsOnLine(text, true);
    const std::vector<Range> garbled = garbledNumbers(text);
    for (const Range& word : garbled)
        if (std::none_of(failing.begin(), failing.end(), [&](const Range& r) { return overlaps(r, word); }))
            failing.push_back(word);
    std::sort(failing.begin(), failing.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    if (!failing.empty()) {
        // A word read mostly as letters is read again unless it is hidden whole already: the
        // phone rule takes the digits at its end ("aqnnt111111111 12"), not the number.
        const std::vector<Range> accepted = sensitiveRanges(text);
        std::erase_if(failing, [&](const Range& r) {
            const bool word = std::find(garbled.begin(), garbled.end(), r) != garbled.end();
            return std::any_of(accepted.begin(), accepted.end(), [&](const Range& a) {
                return word ? a.start <= r.start && a.start + a.length >= r.start + r.length : overlaps(a, r);
            });
        });
    }
    return failing;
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

}  // namespace tessary
