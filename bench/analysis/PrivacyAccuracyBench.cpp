// How often the privacy scanner is right on screens this program draws itself, and how long a
// still takes. Screens of 1920 x 1080 in six type faces (DejaVu Sans, Serif and Mono,
// Liberation Sans, Noto Sans, Inter), light (dark text on white) and dark (light text on
// near-black), with text of 13 to 28 pixels, show each kind of sensitive item the scanner knows
// alone under a label and with neighbours on its line (a card's expiry and security code, the
// columns of a table, a sentence), among ordinary lines that only look like them (year ranges,
// byte counts, dates, versions, hashes, order numbers, sums, prose), one per line, over as many
// stills as they need.
//
// An item counts as found when text spots cover at least 95 % of every group of it (a card's
// or phone number's groups, a key or address whole) and as partly covered when spots cover
// some of it but not all; an ordinary line counts as boxed when a text spot overlaps at least
// half of its height. Prints, per screen kind and per item kind, found / partly / all, and the
// boxed ordinary lines, then the seconds per still.
// Then the same on desktops as people record them (DesktopScreens.h): a dark or light desktop
// with two to four windows side by side, light and dark, each in its own face and size (12 to
// 32 pixels), items inside sentences, table rows and form fields with numbers before them and
// punctuation after. The desktops' faces are split in two: a tuning set, and a held-out set
// of other faces and seeds that is only measured, never tuned on. Each set prints the same
// figures, with the items the patterns would miss even on a perfect reading of the row.
// Then dark windows on grounds across the brightness range (black, dark grey, middle-dark blues
// and greens, light): one dark window beside a light one on a desktop of one colour, and one
// dark window alone with a margin of that colour around it (an Area take's crop), with text of
// 12 to 16 pixels, each still also recorded as a movie at 720p and 1080p and read back through
// the movie path's grabber. The grounds' colours and faces are split the same way: the
// "grounds" set may be tuned on, "grounds-held-out" has other colours, faces and seeds.
// Run pinned: `taskset -c 0,1 bench_privacy_accuracy --threads=2`.
//   --sets=benchmark,tuning,held-out,grounds,grounds-held-out  which sets (default all);
//   --desktops=N  stills per desktop set (default 24);  --grounds=N  stills per colour and
//   kind of take (default 2);  --movies=720,1080  heights recorded (none: --movies=);  --save=DIR  the desktops written there as PNG;
//   --sizes=13,16  only these text sizes;  --faces=Inter,...  only these faces;
//   --threads=N  scanners working in parallel, one still each (default 1);
//   --list  each missed or partly covered item and boxed line by name;
//   --why  with each of them, what the recogniser read there and what the patterns took;
//   --upscale=2  panels of small text enlarged so much before they are read (default: the
//   recogniser's own);  --seed=N  the "grounds" set's stills drawn from seeds N, N+1, ... (default
//   1, below 1000000): new draws of the same colours and faces to tune on;  --only=1013,1009  only the
//   desktops of these seeds.

#include "DesktopScreens.h"
#include "effects/PrivacyScanner.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/TesseractTextRecognizer.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace tessary;

namespace {

// One line of a screen: `before` + value + `after`; `kind` is empty for an ordinary line.
struct Line {
    std::string kind;
    QString before, value, after;
};

QString randomOf(QRandomGenerator& random, const char* alphabet, int length) {
    const QString chars = QString::fromLatin1(alphabet);
    QString s;
    for (int i = 0; i < length; ++i) s += chars[int(random.bounded(quint32(chars.size())))];
    return s;
}

// A random key body that the generic rule takes for a secret too: 4 digits and 4 letters at least.
QString keyBody(QRandomGenerator& random, const char* alphabet, int length) {
    for (;;) {
        const QString s = randomOf(random, alphabet, length);
        int digits = 0, letters = 0;
        for (QChar c : s) {
            digits += c.isDigit();
            letters += c.isLetter();
        }
        if (digits >= 4 && letters >= 4) return s;
    }
}

constexpr const char* alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The sensitive values of each kind: a few of each, different per screen.
std::vector<std::pair<std::string, QString>> sensitiveValues(QRandomGenerator& random) {
    static const char* cards[] = {"4111 1111 1111 1111", "4242 4242 4242 4242", "5555 5555 5555 4444",
                                  "4012 8888 8888 1881", "6011 1111 1111 1117", "5105 1051 0510 5100"};
    static const char* amex[] = {"3782 822463 10005", "3714 496353 98431"};
    static const char* plain[] = {"4111111111111111", "5555555555554444", "4012888888881881", "378282246310005"};
    static const char* phones[] = {"+44 20 7946 0958", "(415) 555-0132", "+1 650 253 0000",
                                   "+49 30 901820",    "020 7946 0321",  "+33 1 42 68 53 00"};
    static const char* names[] = {"maria.gonzalez", "j.smith+billing", "anna_k", "tom.o-neill", "dev+alerts"};
    static const char* domains[] = {"example.org", "mail.example.co.uk", "brimvo.io", "corp-mail.example.com"};
    const auto pick = [&](const auto& list) { return QString::fromLatin1(list[random.bounded(quint32(std::size(list)))]); };
    std::vector<std::pair<std::string, QString>> v;
    v.push_back({"card 4-4-4-4", pick(cards)});
    v.push_back({"card 4-6-5", pick(amex)});
    v.push_back({"card joined", pick(plain)});
    v.push_back({"phone", pick(phones)});
    v.push_back({"e-mail", pick(names) + u'@' + pick(domains)});
    const char* modes[] = {"sk_live_", "pk_test_", "rk_live_", "sk_test_"};
    v.push_back({"Stripe", pick(modes) + keyBody(random, alnum, 24)});
    v.push_back({"OpenAI", QStringLiteral("sk-proj-") + keyBody(random, alnum, 32)});
    v.push_back({"AWS", QStringLiteral("AKIA") + keyBody(random, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 16)});
    const char* gh[] = {"ghp_", "gho_", "ghs_"};
    v.push_back({"GitHub", pick(gh) + keyBody(random, alnum, 36)});
    v.push_back({"Slack", QStringLiteral("xoxb-") + randomOf(random, "0123456789", 10) + u'-' +
                              randomOf(random, "0123456789", 13) + u'-' + keyBody(random, alnum, 24)});
    v.push_back({"Google", QStringLiteral("AIza") +
                               keyBody(random, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 35)});
    v.push_back({"generic", keyBody(random, "0123456789abcdef", 40)});
    v.push_back({"generic", keyBody(random, alnum, 32)});
    return v;
}

// Each sensitive value, alone under a label and with neighbours on its line.
std::vector<Line> sensitiveLines(QRandomGenerator& random) {
    std::vector<Line> lines;
    int row = 1;
    for (const auto& [kind, value] : sensitiveValues(random)) {
        const bool card = kind.rfind("card", 0) == 0;
        lines.push_back({kind, card ? QStringLiteral("Card number: ") : QStringLiteral("Value: "), value, {}});
        if (card) {
            lines.push_back({kind, {}, value, QStringLiteral("  12/28  123")});
            lines.push_back({kind, QStringLiteral("%1  ").arg(row++), value, QStringLiteral("  09/27  4821  Visa")});
            lines.push_back({kind, QStringLiteral("Expires 11/29 "), value, QStringLiteral(" CVC 318")});
        } else {
            lines.push_back({kind, QStringLiteral("%1  production  ").arg(row++), value, QStringLiteral("  active  2026")});
        }
        lines.push_back({kind, QStringLiteral("Please use "), value, QStringLiteral(" for the renewal today.")});
    }
    return lines;
}

// Lines the patterns must leave alone (some only look like numbers they know).
const std::vector<QString>& ordinaryLines() {
    static const std::vector<QString> list = {
        QStringLiteral("Copyright 2019-2024 Brimvo Ltd. All rights reserved."),
        QStringLiteral("Contributors 2012 - 2026, see AUTHORS"),
        QStringLiteral("Downloaded 1048576 bytes in 3 seconds"),
        QStringLiteral("Transferred 3 221 225 472 bytes"),
        QStringLiteral("Disk usage: 52428800 bytes"),
        QStringLiteral("Build finished at 2026-12-14 21:53:07"),
        QStringLiteral("Last login: 14.12.2026 09:15 from the office"),
        QStringLiteral("commit 2e3de46f0c1d9a8b7e6f5a4b3c2d1e0f9a8b7c6d"),
        QStringLiteral("ISBN 978-3-16-148410-0"),
        QStringLiteral("Server at 192.168.100.200 port 8443"),
        QStringLiteral("Version 10.4.12.2031 (build 20261214)"),
        QStringLiteral("Order 4111 1111 1111 1112 shipped"),
        QStringLiteral("Invoice total 1,234.56 due 2026-01-31"),
        QStringLiteral("Meeting at 14:30 in room 204"),
        QStringLiteral("Q3 revenue  12,400  13,100  +5.6%"),
        QStringLiteral("3  Berlin  2024  15  300  0.75"),
        QStringLiteral("PID 48213 used 512 MB of 16384 MB"),
        QStringLiteral("Page 3 of 12, 2 480 words"),
        QStringLiteral("The design review moved to Thursday afternoon at three."),
        QStringLiteral("Remember to book the large meeting room for the offsite."),
        QStringLiteral("Revenue grew by twelve percent over the previous quarter."),
        QStringLiteral("Tracking 1Z 999 AA1 01 2345 6784 arrives Friday"),
        // Words full of letters that recognition and keys share with digits (O, S, I, l, B, Z, G).
        QStringLiteral("OBSOLETE SIZZLES GLOBS: 12 BIG ZOOS LOST"),
        QStringLiteral("LEGACY_OBSOLETE_SIZZLES_BLOB_LOGS_2"),
        QStringLiteral("loadObsoleteSizzlesBlobIslandLogs2 finished"),
    };
    return list;
}

struct Screen {
    QString face;
    int size;
    bool dark;
};

constexpr int stillWidth = 1920, stillHeight = 1080;

// A line as drawn on a still: the ink of each group of its value (of the whole line for an
// ordinary one) in the unit square.
struct Drawn {
    const Line* line;
    std::vector<Rect> groups;
    Rect all;
};

Rect unitRect(const QRectF& r) {
    return Rect(r.x() / stillWidth, r.y() / stillHeight, r.width() / stillWidth, r.height() / stillHeight);
}

// The lines from `first` on that fit one still, drawn; returns the index after the last.
std::size_t drawPage(const Frame& frame, const Screen& screen, const std::vector<Line>& lines, std::size_t first,
                     std::vector<Drawn>& drawn) {
    image::fill(frame, screen.dark ? Color{0.07, 0.08, 0.1, 1} : Color::white());
    QImage image = frame.image();
    QPainter p(&image);
    QFont font(screen.face);
    font.setPixelSize(screen.size);
    p.setFont(font);
    p.setPen(screen.dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
    const QFontMetricsF metrics(font);
    const double spacing = std::round(screen.size * 1.9), left = 60;
    double y = 40 + spacing;
    std::size_t i = first;
    for (; i < lines.size() && y + metrics.descent() < stillHeight - 20; ++i, y += spacing) {
        const Line& line = lines[i];
        p.drawText(QPointF(left, y), line.before + line.value + line.after);
        Drawn d{&line, {}, {}};
        if (line.kind.empty()) {
            d.all = unitRect(metrics.tightBoundingRect(line.value).translated(left, y));
        } else {
            const double valueX = left + metrics.horizontalAdvance(line.before);
            d.all = unitRect(metrics.tightBoundingRect(line.value).translated(valueX, y));
            qsizetype from = 0;
            for (const QString& group : line.value.split(u' ')) {
                const double x = valueX + metrics.horizontalAdvance(line.value.left(from));
                d.groups.push_back(unitRect(metrics.tightBoundingRect(group).translated(x, y)));
                from += group.size() + 1;
            }
        }
        drawn.push_back(d);
    }
    return i;
}

// The share of the box that text spots cover, on a grid of sample points.
double covered(const Rect& box, const std::vector<PrivacyTrack::Spot>& spots) {
    constexpr int nx = 32, ny = 8;
    int inside = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const Point at{box.minX() + box.width() * (i + 0.5) / nx, box.minY() + box.height() * (j + 0.5) / ny};
            inside += std::any_of(spots.begin(), spots.end(),
                                  [&](const auto& s) { return s.kind == PrivacyTrack::Kind::text && s.rect.contains(at); });
        }
    return double(inside) / (nx * ny);
}

bool boxed(const Rect& line, const std::vector<PrivacyTrack::Spot>& spots) {
    return std::any_of(spots.begin(), spots.end(), [&](const auto& s) {
        const Rect i = s.rect.intersection(line);
        return s.kind == PrivacyTrack::Kind::text && !i.isEmpty() && i.height() >= 0.5 * line.height();
    });
}

struct Tally {
    int found = 0, partly = 0, items = 0, boxed = 0, ordinary = 0, stills = 0, unmatchable = 0, boxedAsRead = 0;
    double seconds = 0, cpu = 0;
    void add(const Tally& t) {
        found += t.found;
        partly += t.partly;
        items += t.items;
        boxed += t.boxed;
        ordinary += t.ordinary;
        stills += t.stills;
        unmatchable += t.unmatchable;
        boxedAsRead += t.boxedAsRead;
        seconds += t.seconds;
        cpu += t.cpu;
    }
};

struct Options {
    std::vector<int> sizes = {13, 16, 20, 24, 28};
    QStringList faces = {QStringLiteral("DejaVu Sans"),      QStringLiteral("DejaVu Serif"),
                         QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Sans"),
                         QStringLiteral("Noto Sans"),        QStringLiteral("Inter")};
    int threads = 1;
    int desktops = 24;
    QStringList sets = {QStringLiteral("benchmark"), QStringLiteral("tuning"), QStringLiteral("held-out"),
                        QStringLiteral("grounds"), QStringLiteral("grounds-held-out")};
    int grounds = 2;                        // stills per desktop colour and kind of take in the grounds sets
    std::vector<int> movies = {720, 1080};  // the heights the grounds' stills are also recorded at
    quint32 groundsSeed = 1;                // the first seed of the "grounds" set's stills
    bool list = false, why = false;
    std::optional<double> upscale;
    QString save;               // a folder to write the desktops to, as PNG
    std::vector<quint32> only;  // the desktops of these seeds alone; empty: all
};

struct ScreenResult {
    Tally tally;
    std::map<std::string, Tally> byKind;
    std::map<QString, int> boxedLines;
    std::string notes;  // --list and --why output
};

std::string describe(const std::vector<RecognizedLine>& lines, const Rect& box) {
    std::string s;
    for (const RecognizedLine& line : lines) {
        std::optional<Rect> all = line.boundingBox(0, line.text.size());
        if (!all || all->intersection(box).isEmpty()) continue;
        QStringList parts;
        for (const auto& r : PrivacyScanner::sensitiveRanges(line.text)) parts << line.text.mid(r.start, r.length);
        s += "          read \"" + line.text.toStdString() + "\" -> [" + parts.join(QStringLiteral(" | ")).toStdString() +
             "]\n";
    }
    return s;
}

ScreenResult scanScreen(PrivacyScanner& scanner, TesseractTextRecognizer* reader, const Screen& screen, const Options& o) {
    ScreenResult r;
    // The same values on every screen of a face and size, different between them.
    QRandomGenerator random(quint32(qHash(screen.face) ^ quint32(screen.size * 7919) ^ (screen.dark ? 0x5bd1e995u : 0u)));
    std::vector<Line> lines = sensitiveLines(random);
    // Ordinary lines between the items, so that each still holds both.
    std::vector<Line> mixed;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        mixed.push_back(lines[i]);
        if (i % 2 == 1) mixed.push_back({{}, {}, ordinaryLines()[next++ % ordinaryLines().size()], {}});
    }
    for (; next < ordinaryLines().size(); ++next) mixed.push_back({{}, {}, ordinaryLines()[next], {}});
    const std::string name = screen.face.toStdString() + " " + std::to_string(screen.size) + "px " +
                             (screen.dark ? "dark" : "light");
    for (std::size_t first = 0; first < mixed.size();) {
        Frame frame = Frame::allocate(stillWidth, stillHeight);
        std::vector<Drawn> drawn;
        first = drawPage(frame, screen, mixed, first, drawn);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::threadCpuMs();
        const auto spots = scanner.find(frame);
        r.tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.tally.cpu += (bench::threadCpuMs() - cpuStart) / 1000;
        ++r.tally.stills;
        const std::vector<RecognizedLine> read = reader ? reader->recognize(frame) : std::vector<RecognizedLine>{};
        for (const Drawn& d : drawn) {
            const QString text = d.line->before + d.line->value + d.line->after;
            if (!d.line->kind.empty()) {
                bool all = true;
                for (const Rect& g : d.groups) all = all && covered(g, spots) >= 0.95;
                const double share = covered(d.all, spots);
                const bool partly = !all && share > 0.02;
                Tally& k = r.byKind[d.line->kind];
                for (Tally* t : {&r.tally, &k}) {
                    ++t->items;
                    t->found += all;
                    t->partly += partly;
                }
                if (!all && o.list) {
                    char pct[32];
                    std::snprintf(pct, sizeof pct, " (%.0f %% covered)", 100 * share);
                    r.notes += std::string(partly ? "  partly  " : "  missed  ") + name + ": " + text.toStdString() + pct +
                               "\n";
                    if (o.why) r.notes += describe(read, d.all);
                }
            } else {
                const bool hit = boxed(d.all, spots);
                ++r.tally.ordinary;
                r.tally.boxed += hit;
                if (hit) ++r.boxedLines[text];
                if (hit && o.list) {
                    r.notes += "  boxed   " + name + ": " + text.toStdString() + "\n";
                    if (o.why) r.notes += describe(read, d.all);
                }
            }
        }
    }
    return r;
}

// The desktops' faces: serif and monospaced faces in both sets, none of the benchmark's own.
const QStringList tuningFaces = {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                 QStringLiteral("Liberation Mono"),  QStringLiteral("Nimbus Mono PS"),
                                 QStringLiteral("Carlito"),          QStringLiteral("Open Sans")};
const QStringList heldOutFaces = {QStringLiteral("Caladea"), QStringLiteral("FreeSerif"), QStringLiteral("Go Mono"),
                                  QStringLiteral("Hack"),    QStringLiteral("Roboto"),    QStringLiteral("Cantarell"),
                                  QStringLiteral("FreeSans")};
constexpr quint32 heldOutSeeds = 1000000;

// The grounds' desktop colours: black, dark greys, middle-dark blues and greens, light ones.
// The tuning faces add DejaVu Sans, in which the blue desktop's dark windows were lost.
const std::vector<QColor> tuningGrounds = {QColor(0, 0, 0), QColor(0x2b, 0x2b, 0x2b), QColor(0x2f, 0x54, 0x78),
                                           QColor(0x2e, 0x5e, 0x3e), QColor(0xd3, 0xd7, 0xdb)};
const std::vector<QColor> heldOutGrounds = {QColor(0x10, 0x12, 0x1c), QColor(0x4a, 0x4a, 0x4a), QColor(0x1f, 0x4e, 0x8c),
                                            QColor(0x35, 0x6b, 0x4f), QColor(0x5e, 0x4a, 0x7a), QColor(0xa9, 0xb8, 0xc6)};
const QStringList tuningGroundFaces = tuningFaces + QStringList{QStringLiteral("DejaVu Sans")};
constexpr quint32 heldOutGroundSeeds = 2000000;

// Whether the patterns cover the item on a perfect reading of its row.
bool patternsCover(const screens::DrawnRow& row) {
    std::vector<bool> hit(std::size_t(row.text.size()), false);
    for (const auto& range : PrivacyScanner::sensitiveRanges(row.text))
        for (qsizetype i = range.start; i < range.start + range.length; ++i) hit[std::size_t(i)] = true;
    for (qsizetype i = row.valueAt; i < row.valueAt + row.value.size(); ++i)
        if (row.text[i] != u' ' && !hit[std::size_t(i)]) return false;
    return true;
}

ScreenResult scanDesktop(PrivacyScanner& scanner, TesseractTextRecognizer* reader, const screens::DesktopSpec& spec,
                         const Options& o, int movie = 0) {
    ScreenResult r;
    screens::DesktopScreen screen = screens::makeDesktop(spec);
    const std::string take = movie ? " " + std::to_string(movie) + "p" : std::string();
    if (movie) {
        screen.still = screens::throughMovie(
            screen.still, movie,
            bench::scratchPath(QString::fromStdString("desktop-" + std::to_string(spec.seed) + take + ".mp4")));
        if (screen.still.isNull()) {
            std::fprintf(stderr, "the movie of seed %u could not be written or read\n", spec.seed);
            return r;
        }
    }
    if (!o.save.isEmpty())
        screen.still.image().save(o.save +
                                  QStringLiteral("/desktop-%1%2.png").arg(spec.seed).arg(QString::fromStdString(take)));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::threadCpuMs();
    const auto spots = scanner.find(screen.still);
    r.tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.tally.cpu += (bench::threadCpuMs() - cpuStart) / 1000;
    ++r.tally.stills;
    std::vector<Rect> textSpots;
    for (const auto& s : spots)
        if (s.kind == PrivacyTrack::Kind::text) textSpots.push_back(s.rect);
    const std::vector<RecognizedLine> read = reader ? reader->recognize(screen.still) : std::vector<RecognizedLine>{};
    const std::string seed = "seed " + std::to_string(spec.seed) + take;
    for (const screens::DrawnRow& row : screen.rows) {
        const std::string name = seed + " " + row.face.toStdString() + " " + std::to_string(row.pixels) + "px " +
                                 (row.darkWindow ? "dark" : "light");
        if (!row.kind.empty()) {
            bool all = true;
            for (const Rect& g : row.groups) all = all && screens::coveredShare(g, textSpots) >= 0.95;
            const double share = screens::coveredShare(row.ink, textSpots);
            const bool partly = !all && share > 0.02;
            for (Tally* t : {&r.tally, &r.byKind[row.kind], &r.byKind[row.darkWindow ? "~ dark windows" : "~ light windows"]}) {
                ++t->items;
                t->found += all;
                t->partly += partly;
                t->unmatchable += !patternsCover(row);
            }
            if (!all && o.list) {
                char pct[32];
                std::snprintf(pct, sizeof pct, " (%.0f %% covered)", 100 * share);
                r.notes += std::string(partly ? "  partly  " : "  missed  ") + name + ": " + row.text.toStdString() + pct +
                           (patternsCover(row) ? "" : " [patterns miss it read perfectly]") + "\n";
                if (o.why) r.notes += describe(read, row.ink);
            }
        } else {
            const bool hit = boxed(row.ink, spots);
            const bool matched = !PrivacyScanner::sensitiveRanges(row.text).empty();
            ++r.tally.ordinary;
            r.tally.boxed += hit;
            r.tally.boxedAsRead += hit && matched;
            if (hit) ++r.boxedLines[row.text];
            if (hit && o.list) {
                r.notes += "  boxed   " + name + ": " + row.text.toStdString() +
                           (matched ? " [patterns box it read perfectly]" : "") + "\n";
                if (o.why) r.notes += describe(read, row.ink);
            }
        }
    }
    return r;
}

void printRow(const char* name, const Tally& t) {
    std::printf("%-26s %6d/%-5d %5d %7d/%-5d", name, t.found, t.items, t.partly, t.boxed, t.ordinary);
    if (t.stills) std::printf(" %7.2f %7.2f", t.seconds / t.stills, t.cpu / t.stills);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int a = 1; a < argc; ++a) {
        const QString arg = QString::fromLocal8Bit(argv[a]);
        if (arg.startsWith(QStringLiteral("--sizes="))) {
            o.sizes.clear();
            for (const QString& s : arg.mid(8).split(u',', Qt::SkipEmptyParts)) o.sizes.push_back(s.toInt());
        } else if (arg.startsWith(QStringLiteral("--faces="))) {
            o.faces = arg.mid(8).split(u',', Qt::SkipEmptyParts);
        } else if (arg.startsWith(QStringLiteral("--threads="))) {
            o.threads = std::max(1, arg.mid(10).toInt());
        } else if (arg.startsWith(QStringLiteral("--upscale="))) {
            o.upscale = arg.mid(10).toDouble();
        } else if (arg.startsWith(QStringLiteral("--sets="))) {
            o.sets = arg.mid(7).split(u',', Qt::SkipEmptyParts);
        } else if (arg.startsWith(QStringLiteral("--desktops="))) {
            o.desktops = std::max(1, arg.mid(11).toInt());
        } else if (arg.startsWith(QStringLiteral("--grounds="))) {
            o.grounds = std::max(1, arg.mid(10).toInt());
        } else if (arg.startsWith(QStringLiteral("--movies="))) {
            o.movies.clear();
            for (const QString& m : arg.mid(9).split(u',', Qt::SkipEmptyParts)) o.movies.push_back(m.toInt());
        } else if (arg.startsWith(QStringLiteral("--seed="))) {
            o.groundsSeed = std::max(1u, arg.mid(7).toUInt());
        } else if (arg.startsWith(QStringLiteral("--only="))) {
            for (const QString& s : arg.mid(7).split(u',', Qt::SkipEmptyParts)) o.only.push_back(s.toUInt());
        } else if (arg.startsWith(QStringLiteral("--save="))) {
            o.save = arg.mid(7);
        } else if (arg == QStringLiteral("--list")) {
            o.list = true;
        } else if (arg == QStringLiteral("--why")) {
            o.list = o.why = true;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // One job per screen of the benchmark and per desktop of each desktop set.
    struct Job {
        std::string set;
        std::optional<Screen> screen;
        screens::DesktopSpec desktop;
        int movie = 0;     // the height of the recording it is read through; 0: the still itself
        std::string take;  // for the grounds: the kind of take and how it is read
    };
    std::vector<Job> jobs;
    if (o.sets.contains(QStringLiteral("benchmark")))
        for (const QString& face : o.faces)
            for (bool dark : {false, true})
                for (int size : o.sizes) jobs.push_back({"benchmark", Screen{face, size, dark}, {}});
    for (const QString& set : {QStringLiteral("tuning"), QStringLiteral("held-out")}) {
        if (!o.sets.contains(set)) continue;
        const bool heldOut = set == QStringLiteral("held-out");
        for (int i = 0; i < o.desktops; ++i) {
            screens::DesktopSpec spec;
            spec.seed = quint32(i + 1) + (heldOut ? heldOutSeeds : 0);
            spec.faces = heldOut ? heldOutFaces : tuningFaces;
            jobs.push_back({set.toStdString(), std::nullopt, spec});
        }
    }
    for (const QString& set : {QStringLiteral("grounds"), QStringLiteral("grounds-held-out")}) {
        if (!o.sets.contains(set)) continue;
        const bool heldOut = set == QStringLiteral("grounds-held-out");
        const auto& colours = heldOut ? heldOutGrounds : tuningGrounds;
        quint32 seed = heldOut ? heldOutGroundSeeds : o.groundsSeed;
        // Below both held-out sets' seeds, so that no held-out screen's text is ever drawn here.
        if (!heldOut && seed + quint32(tuningGrounds.size() * 2 * o.grounds) > heldOutSeeds) {
            std::fprintf(stderr, "--seed=%u would draw the held-out set's stills\n", seed);
            return 1;
        }
        for (const QColor& colour : colours)
            for (const auto windows :
                 {screens::DesktopSpec::Windows::darkBesideLight, screens::DesktopSpec::Windows::darkAlone})
                for (int i = 0; i < o.grounds; ++i) {
                    screens::DesktopSpec spec;
                    spec.seed = seed++;
                    spec.faces = heldOut ? heldOutFaces : tuningGroundFaces;
                    spec.desktop = colour;
                    spec.windows = windows;
                    spec.minPixels = 12;
                    spec.maxPixels = 16;
                    if (windows == screens::DesktopSpec::Windows::darkAlone) {
                        spec.width = 1000;  // an Area take of one window
                        spec.height = 760;
                    }
                    const std::string kind = windows == screens::DesktopSpec::Windows::darkAlone ? "alone" : "beside";
                    jobs.push_back({set.toStdString(), std::nullopt, spec, 0, kind + " still"});
                    for (int movie : o.movies)
                        jobs.push_back(
                            {set.toStdString(), std::nullopt, spec, movie, kind + " " + std::to_string(movie) + "p"});
                }
    }
    if (!o.only.empty())
        std::erase_if(jobs, [&](const Job& j) {
            return j.screen || std::find(o.only.begin(), o.only.end(), j.desktop.seed) == o.only.end();
        });
    std::vector<std::optional<ScreenResult>> results(jobs.size());
    std::atomic<std::size_t> nextJob{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        TesseractTextRecognizer::Options textOptions;
        if (o.upscale) textOptions.upscale = *o.upscale;
        auto text = TesseractTextRecognizer::create(textOptions);
        auto faces = FaceDetector::create();
        if (!text || !faces) {
            failed = true;
            return;
        }
        PrivacyScanner scanner(std::move(*text), std::move(*faces));
        // A second reader of the same stills, outside the timed scan, for --why.
        std::unique_ptr<TesseractTextRecognizer> reader;
        if (o.why) {
            if (auto r = TesseractTextRecognizer::create(textOptions)) reader = std::move(*r);
        }
        for (std::size_t i; (i = nextJob++) < jobs.size();)
            results[i] = jobs[i].screen ? scanScreen(scanner, reader.get(), *jobs[i].screen, o)
                                        : scanDesktop(scanner, reader.get(), jobs[i].desktop, o, jobs[i].movie);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    if (failed) {
        std::fprintf(stderr, "no text or face engine\n");
        return 1;
    }

    auto colours = [](const std::vector<QColor>& list) {
        QStringList names;
        for (const QColor& c : list) names << c.name();
        return names.join(u',').toStdString();
    };
    const std::map<std::string, std::string> described = {
        {"benchmark", "screens (one colour per still)"},
        {"tuning", "desktops, faces " + tuningFaces.join(u',').toStdString()},
        {"held-out", "desktops, faces " + heldOutFaces.join(u',').toStdString()},
        {"grounds", "dark windows on " + colours(tuningGrounds) + ", faces " + tuningGroundFaces.join(u',').toStdString()},
        {"grounds-held-out",
         "dark windows on " + colours(heldOutGrounds) + ", faces " + heldOutFaces.join(u',').toStdString()}};
    for (const char* set : {"benchmark", "tuning", "held-out", "grounds", "grounds-held-out"}) {
        if (!o.sets.contains(QString::fromLatin1(set))) continue;
        std::printf("\n==== %s %s\n", set, described.at(set).c_str());
        std::printf("%-26s %12s %5s %13s %7s %7s\n", "screen", "found", "partly", "boxed", "s/still", "cpu s");
        Tally all;
        std::map<std::string, Tally> byKind;
        std::map<QString, int> boxedLines;
        std::map<std::string, Tally> byTake;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].set != set) continue;
            const ScreenResult& r = *results[i];
            const std::string name = jobs[i].screen
                                         ? jobs[i].screen->face.toStdString() + " " + std::to_string(jobs[i].screen->size) +
                                               " " + (jobs[i].screen->dark ? "dark" : "light")
                                         : "desktop seed " + std::to_string(jobs[i].desktop.seed) +
                                               (jobs[i].desktop.desktop.isValid()
                                                    ? " " + jobs[i].desktop.desktop.name().toStdString() + " " + jobs[i].take
                                                    : std::string());
            printRow(name.c_str(), r.tally);
            all.add(r.tally);
            if (!jobs[i].take.empty()) byTake[jobs[i].take].add(r.tally);
            for (const auto& [kind, t] : r.byKind) byKind[kind].add(t);
            for (const auto& [line, n] : r.boxedLines) boxedLines[line] += n;
        }
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].set == set && !results[i]->notes.empty()) std::printf("%s", results[i]->notes.c_str());
        std::printf("\n%-26s %12s %5s\n", "kind", "found", "partly");
        for (const auto& [kind, t] : byKind)
            std::printf("%-26s %6d/%-5d %5d  %5.1f %%  (patterns miss %d read perfectly)\n", kind.c_str(), t.found, t.items,
                        t.partly, 100.0 * t.found / std::max(1, t.items), t.unmatchable);
        if (!byTake.empty())
            std::printf("\n%-26s %12s %5s %13s %7s %7s\n", "take", "found", "partly", "boxed", "s/still", "cpu s");
        for (const auto& [take, t] : byTake) printRow(take.c_str(), t);
        std::printf("\nordinary lines boxed (times):\n");
        for (const auto& [line, n] : boxedLines) std::printf("  %3d  %s\n", n, qPrintable(line));
        std::printf("\n%s: found with every group covered %.1f %% (%d/%d), partly covered %d, ordinary lines boxed %d/%d, "
                    "%.2f s per still (%.2f s CPU) over %d stills; patterns miss %d items read perfectly and box %d of "
                    "the boxed lines read perfectly\n",
                    set, 100.0 * all.found / std::max(1, all.items), all.found, all.items, all.partly, all.boxed,
                    all.ordinary, all.seconds / std::max(1, all.stills), all.cpu / std::max(1, all.stills), all.stills,
                    all.unmatchable, all.boxedAsRead);
    }
    return 0;
}
