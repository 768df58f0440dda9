// How often the privacy scanner is right on screens this program draws itself, and how long a
// still takes. Screens of 1920 x 1080 and 2560 x 1440, light (dark sans-serif text on white,
// like a web page) and dark (light monospaced text on near-black, like a terminal), with text
// of 12 to 28 pixels, list sensitive items (e-mail addresses, card numbers with and without
// spaces, phone numbers, keys of every kind the scanner knows, other long secrets) among
// harmless look-alikes (dates with times, hashes, byte counts, ISBNs, addresses, versions) and
// plain prose, one per line, over as many stills as they need.
//
// An item counts as found when text spots cover at least 95 % of its inked box; a harmless
// line counts as boxed when a text spot overlaps at least half of its height. Prints recall and
// boxed lines per screen kind and text size, per item kind, and the seconds per still.
// Run pinned: `taskset -c 0 bench_privacy_accuracy`.
//   --sizes=12,16  only these text sizes;  --list  each missed item and boxed line by name;
//   --why  with each missed item or boxed line, what the recogniser read there and the share covered;
//   --upscale=2  stills enlarged so much before they are read (default: the recogniser's own).

#include "effects/PrivacyScanner.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/TesseractTextRecognizer.h"
#include "support/GuiBench.h"

#include <cstdlib>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

using namespace tessary;

namespace {

struct Item {
    const char* kind;  // sensitive items: what they are; harmless ones: "harmless" or "prose"
    QString label;     // drawn before the value; never sensitive
    QString value;
    bool sensitive;
};

const std::vector<Item>& items() {
    static const std::vector<Item> list = {
        {"e-mail", "Reply to: ", "maria.gonzalez@example.org", true},
        {"e-mail", "Contact ", "j.smith+billing@mail.example.co.uk", true},
        {"card spaced", "Visa: ", "4111 1111 1111 1111", true},
        {"card spaced", "Amex ", "3782 822463 10005", true},
        {"card plain", "Card number: ", "5555555555554444", true},
        {"card plain", "Saved card ", "4012888888881881", true},
        {"phone", "Phone: ", "+44 20 7946 0958", true},
        {"phone", "Office ", "(415) 555-0132", true},
        {"phone", "Mobile: ", "+1 650 253 0000", true},
        {"Stripe", "STRIPE_SECRET_KEY=", "sk_live_51HqLyjWDarjtT1zdp7dc4eC39", true},
        {"Stripe", "Publishable key: ", "pk_test_TYooMQauvdEDq54NiTphI7jx", true},
        {"Stripe", "Restricted ", "rk_live_9Xa0Kp3Lm2Qw8Er5Ty1Ui4Op", true},
        {"OpenAI", "OPENAI_API_KEY=", "sk-proj-4fT9xQ2mLw8ZpR6vK1nB3cD7", true},
        {"AWS", "aws_access_key_id = ", "AKIAIOSFODNN7EXAMPLE", true},
        {"AWS", "Access key ", "AKIA4Q7ZL2M9XW3RT8PV", true},
        {"GitHub", "GITHUB_TOKEN=", "ghp_16C7e42F292c6912E7710c838347Ae178B4a", true},
        {"GitHub", "token: ", "gho_8kQz2LmX7pW4rT9vB1nC6dF3hJ5sY0aE2uGi", true},
        {"Slack", "SLACK_BOT_TOKEN=", "xoxb-2048613793-5921047382610-Hq7ZkW3pLm9TxR2vN8cB4dYe", true},
        {"Google", "GOOGLE_API_KEY=", "AIzaSyDdI0hCZtE6vySjMm-WEfRq3CPzqKqqsHI", true},
        {"Google", "maps key ", "AIzaSyB7r2Kx9Lq4Wm1Zt8Vn3Pc6Hd0Jf5Gs2Ay", true},
        {"generic", "client secret ", "3f2a9c1b7e4d5a6b8c0d1e2f3a4b5c6d7e8f9a0b", true},
        {"generic", "SESSION_SECRET=", "Zr8Kq2Wm5Xn7Vb3Lc9Hd4Jf6Tg1Ys0Pa", true},
        {"harmless", "Build finished at ", "2026-12-14 21:53:07", false},
        {"harmless", "Last login: ", "14.12.2026 09:15 from the office", false},
        {"harmless", "commit ", "2e3de46f0c1d9a8b7e6f5a4b3c2d1e0f9a8b7c6d", false},
        {"harmless", "Size: ", "1 048 576 bytes", false},
        {"harmless", "Transferred ", "3 221 225 472 bytes", false},
        {"harmless", "Disk usage: ", "52428800 bytes", false},
        {"harmless", "ISBN ", "978-3-16-148410-0", false},
        {"harmless", "ISBN ", "0-306-40615-2", false},
        {"harmless", "Server at ", "192.168.100.200", false},
        {"harmless", "Version ", "10.4.12.2031", false},
        {"harmless", "Digest: ", "sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", false},
        {"harmless", "Order ", "4111 1111 1111 1112", false},
        {"harmless", "Meeting at ", "14:30 in room 204, invoice total 1,234.56", false},
        {"prose", "", "The design review moved to Thursday afternoon at three.", false},
        {"prose", "", "Remember to book the large meeting room for the offsite.", false},
        {"prose", "", "Revenue grew by twelve percent over the previous quarter.", false},
    };
    return list;
}

struct Screen {
    const char* name;
    int width, height;
    bool dark;
};
const Screen screens[] = {{"1080p light", 1920, 1080, false},
                          {"1080p dark", 1920, 1080, true},
                          {"1440p light", 2560, 1440, false},
                          {"1440p dark", 2560, 1440, true}};

// An item as drawn on a still: its inked box (value only for a sensitive item, the whole line
// for a harmless one) in the unit square.
struct Drawn {
    const Item* item;
    Rect box;
};

// The items from `first` on that fit one still, drawn; returns the index after the last.
std::size_t drawPage(const Frame& frame, const Screen& screen, int size, std::size_t first, std::vector<Drawn>& drawn) {
    image::fill(frame, screen.dark ? Color{0.07, 0.08, 0.1, 1} : Color::white());
    QImage image = frame.image();
    QPainter p(&image);
    QFont font(screen.dark ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(screen.dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
    const QFontMetricsF metrics(font);
    const double spacing = std::round(size * 1.9), left = 60;
    double y = 40 + spacing;
    std::size_t i = first;
    for (; i < items().size() && y + metrics.descent() < screen.height - 20; ++i, y += spacing) {
        const Item& item = items()[i];
        p.drawText(QPointF(left, y), item.label + item.value);
        const double valueX = left + metrics.horizontalAdvance(item.label);
        QRectF ink = item.sensitive ? metrics.tightBoundingRect(item.value).translated(valueX, y)
                                    : metrics.tightBoundingRect(item.label + item.value).translated(left, y);
        drawn.push_back({&item, Rect(ink.x() / screen.width, ink.y() / screen.height, ink.width() / screen.width,
                                     ink.height() / screen.height)});
    }
    return i;
}

// The share of the box that text spots cover, on a grid of sample points.
double covered(const Rect& box, const std::vector<PrivacyTrack::Spot>& spots) {
    constexpr int nx = 64, ny = 8;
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
    int found = 0, sensitive = 0, boxed = 0, harmless = 0, stills = 0;
    double seconds = 0, cpu = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {12, 14, 16, 20, 24, 28};
    bool list = false, why = false;
    std::optional<double> upscale;
    for (int a = 1; a < argc; ++a) {
        const QString arg = QString::fromLocal8Bit(argv[a]);
        if (arg.startsWith(QStringLiteral("--sizes="))) {
            sizes.clear();
            for (const QString& s : arg.mid(8).split(u',', Qt::SkipEmptyParts)) sizes.push_back(s.toInt());
        } else if (arg.startsWith(QStringLiteral("--upscale="))) {
            upscale = arg.mid(10).toDouble();
        } else if (arg == QStringLiteral("--list")) {
            list = true;
        } else if (arg == QStringLiteral("--why")) {
            list = why = true;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    [&] {
        TesseractTextRecognizer::Options textOptions;
        if (upscale) textOptions.upscale = *upscale;
        auto text = TesseractTextRecognizer::create(textOptions);
        auto faces = FaceDetector::create();
        if (!text || !faces) {
            std::fprintf(stderr, "no text or face engine\n");
            return;
        }
        std::optional<PrivacyScanner> scanner;
        scanner.emplace(std::move(*text), std::move(*faces));
        // A second reader of the same stills, outside the timed scan, for --why.
        std::unique_ptr<TesseractTextRecognizer> reader;
        if (why) {
            if (auto r = TesseractTextRecognizer::create(textOptions)) reader = std::move(*r);
        }
        // What the reader made of the line at `box`, and what the patterns took from it.
        const auto explain = [&](const std::vector<RecognizedLine>& lines, const Rect& box,
                                 const std::vector<PrivacyTrack::Spot>& spots) {
            std::printf("          covered %.0f %%\n", 100 * covered(box, spots));
            for (const RecognizedLine& line : lines) {
                std::optional<Rect> all = line.boundingBox(0, line.text.size());
                if (!all || all->intersection(box).isEmpty()) continue;
                QStringList parts;
                for (const auto& r : PrivacyScanner::sensitiveRanges(line.text)) parts << line.text.mid(r.start, r.length);
                std::printf("          read \"%s\" -> [%s]\n", qPrintable(line.text),
                            qPrintable(parts.join(QStringLiteral(" | "))));
            }
        };
        std::map<std::string, std::pair<int, int>> byKind;  // found, total
        std::map<std::string, int> boxedByName;
        Tally all;
        std::printf("%-12s %4s %8s %10s %9s %7s %7s\n", "screen", "px", "stills", "found", "boxed", "s/still", "cpu s");
        for (const Screen& screen : screens) {
            for (int size : sizes) {
                Tally t;
                for (std::size_t first = 0; first < items().size();) {
                    Frame frame = Frame::allocate(screen.width, screen.height);
                    std::vector<Drawn> drawn;
                    first = drawPage(frame, screen, size, first, drawn);
                    const auto start = std::chrono::steady_clock::now();
                    const double cpuStart = bench::threadCpuMs();
                    const auto spots = scanner->find(frame);
                    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    t.cpu += (bench::threadCpuMs() - cpuStart) / 1000;
                    ++t.stills;
                    const std::vector<RecognizedLine> lines = reader ? reader->recognize(frame)
                                                                     : std::vector<RecognizedLine>{};
                    for (const Drawn& d : drawn) {
                        const std::string label = std::string(screen.name) + " " + std::to_string(size) +
                                                  "px: " + (d.item->label + d.item->value).toStdString();
                        if (d.item->sensitive) {
                            const bool found = covered(d.box, spots) >= 0.95;
                            ++t.sensitive;
                            t.found += found;
                            auto& k = byKind[d.item->kind];
                            k.first += found;
                            ++k.second;
                            if (!found && list) std::printf("  missed  %s\n", label.c_str());
                            if (!found && why) explain(lines, d.box, spots);
                        } else {
                            const bool hit = boxed(d.box, spots);
                            ++t.harmless;
                            t.boxed += hit;
                            if (hit) ++boxedByName[(d.item->label + d.item->value).toStdString()];
                            if (hit && list) std::printf("  boxed   %s\n", label.c_str());
                            if (hit && why) explain(lines, d.box, spots);
                        }
                    }
                }
                std::printf("%-12s %4d %8d %5d/%-4d %4d/%-4d %7.2f %7.2f\n", screen.name, size, t.stills, t.found,
                            t.sensitive, t.boxed, t.harmless, t.seconds / t.stills, t.cpu / t.stills);
                std::fflush(stdout);
                all.found += t.found;
                all.sensitive += t.sensitive;
                all.boxed += t.boxed;
                all.harmless += t.harmless;
                all.stills += t.stills;
                all.seconds += t.seconds;
                all.cpu += t.cpu;
            }
        }
        std::printf(
            "\nrecall %.1f %% (%d/%d), harmless lines boxed %.1f %% (%d/%d), %.2f s per still (%.2f s CPU) over %d stills\n",
            100.0 * all.found / std::max(1, all.sensitive), all.found, all.sensitive,
            100.0 * all.boxed / std::max(1, all.harmless), all.boxed, all.harmless, all.seconds / std::max(1, all.stills),
            all.cpu / std::max(1, all.stills), all.stills);
        std::printf("\n%-12s %s\n", "kind", "found");
        for (const auto& [kind, n] : byKind) std::printf("%-12s %d/%d\n", kind.c_str(), n.first, n.second);
        std::printf("\nharmless lines boxed (times):\n");
        for (const auto& [name, n] : boxedByName) std::printf("  %3d  %s\n", n, name.c_str());
    }();
    return 0;
}
