#include "DesktopScreens.h"

#include "platform/image/ImageOps.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieWriter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessary::screens {

namespace {

using Random = QRandomGenerator;

int between(Random& r, int low, int high) { return low + int(r.bounded(quint32(high - low + 1))); }
template <typename List>
auto pick(Random& r, const List& list) {
    return list[r.bounded(quint32(std::size(list)))];
}
const char* pick(Random& r, std::initializer_list<const char*> list) {
    return list.begin()[r.bounded(quint32(list.size()))];
}

QString randomOf(Random& r, const char* alphabet, int length) {
    const QString chars = QString::fromLatin1(alphabet);
    QString s;
    for (int i = 0; i < length; ++i) s += chars[int(r.bounded(quint32(chars.size())))];
    return s;
}

QString digits(Random& r, int length) { return randomOf(r, "0123456789", length); }

// A random key body that the generic rule takes for a secret too: 4 digits and 4 letters at least.
QString keyBody(Random& r, const char* alphabet, int length) {
    for (;;) {
        const QString s = randomOf(r, alphabet, length);
        int d = 0, l = 0;
        for (QChar c : s) {
            d += c.isDigit();
            l += c.isLetter();
        }
        if (d >= 4 && l >= 4) return s;
    }
}

constexpr const char* alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A number that passes the check digit, from its first digits.
QString luhnNumber(Random& r, const QString& prefix, int length) {
    QString n = prefix + digits(r, length - int(prefix.size()) - 1);
    int sum = 0;
    for (int i = int(n.size()) - 1, k = 1; i >= 0; --i, ++k) {
        int d = n[i].digitValue();
        if (k % 2 == 1) d *= 2;
        sum += d > 9 ? d - 9 : d;
    }
    return n + QChar(u'0' + (10 - sum % 10) % 10);
}

QString grouped(const QString& n, std::initializer_list<int> sizes) {
    QString s;
    int at = 0;
    for (int size : sizes) {
        if (!s.isEmpty()) s += u' ';
        s += n.mid(at, size);
        at += size;
    }
    return s;
}

QString word(Random& r) {
    static const char* syllables[] = {"ma", "ri", "jo", "an", "el", "to", "ka", "ne", "li", "so", "ber", "tin", "dra", "vo"};
    QString s;
    for (int i = between(r, 2, 3); i > 0; --i) s += QString::fromLatin1(pick(r, syllables));
    return s;
}

// One sensitive value of the given kind, different each call.
QString valueOf(Random& r, const std::string& kind) {
    if (kind == "card 4-4-4-4") {
        static const char* prefixes[] = {"4", "51", "52", "53", "54", "55", "6011", "2221"};
        return grouped(luhnNumber(r, QString::fromLatin1(pick(r, prefixes)), 16), {4, 4, 4, 4});
    }
    if (kind == "card 4-6-5") return grouped(luhnNumber(r, QString::fromLatin1(pick(r, {"34", "37"})), 15), {4, 6, 5});
    if (kind == "card joined") return luhnNumber(r, QString::fromLatin1(pick(r, {"4", "51", "55", "6011"})), 16);
    if (kind == "phone") {
        switch (r.bounded(5)) {
        case 0: return QStringLiteral("+44 20 7946 ") + digits(r, 4);
        case 1: return QStringLiteral("(%1) 555-%2").arg(between(r, 201, 989)).arg(digits(r, 4));
        case 2: return QStringLiteral("+1 %1 %2 %3").arg(between(r, 201, 989)).arg(between(r, 200, 999)).arg(digits(r, 4));
        case 3: return QStringLiteral("+49 30 ") + digits(r, 6);
        default: return QStringLiteral("+33 1 %1 %2 %3 %4").arg(digits(r, 2), digits(r, 2), digits(r, 2), digits(r, 2));
        }
    }
    if (kind == "e-mail") {
        static const char* tags[] = {"billing", "alerts", "news", "work", "2fa"};
        static const char* domains[] = {"example.org", "mail.example.co.uk", "brimvo.io", "corp-mail.example.com",
                                        "example.net"};
        QString name = word(r);
        if (r.bounded(2)) name += u'.' + word(r);
        if (r.bounded(3)) name += u'+' + QString::fromLatin1(pick(r, tags));
        return name + u'@' + QString::fromLatin1(pick(r, domains));
    }
    if (kind == "AWS") return QStringLiteral("AKIA") + keyBody(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 16);
    if (kind == "Google")
        return QStringLiteral("AIza") + keyBody(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 35);
    if (kind == "OpenAI") return QStringLiteral("sk-proj-") + keyBody(r, alnum, 32);
    if (kind == "GitHub") return QString::fromLatin1(pick(r, {"ghp_", "gho_", "ghs_"})) + keyBody(r, alnum, 36);
    if (kind == "Stripe") return QString::fromLatin1(pick(r, {"sk_live_", "pk_test_", "rk_live_"})) + keyBody(r, alnum, 24);
    if (kind == "generic hex") return keyBody(r, "0123456789abcdef", 40);
    return keyBody(r, alnum, 32);  // generic
}

const char* const kinds[] = {"card 4-4-4-4", "card 4-6-5", "card joined", "phone",  "e-mail",      "AWS",
                             "Google",       "OpenAI",     "GitHub",      "Stripe", "generic hex", "generic"};

bool isCard(const std::string& kind) { return kind.rfind("card", 0) == 0; }

// Punctuation and words that follow an item in running text.
QString after(Random& r) {
    static const char* tails[] = {".", ",", ";", ")", ". Thanks", ", then", " today.", ", or call.", ":", "!"};
    return QString::fromLatin1(pick(r, tails));
}

// A sentence, table row or form field around one item.
RowSpec itemRow(Random& r, const std::string& kind, int& rowNumber) {
    const QString value = valueOf(r, kind);
    const QString year = QString::number(between(r, 1990, 2031));
    const QString four = digits(r, 4);
    switch (r.bounded(4)) {
    case 0: {  // a sentence
        static const char* leads[] = {"Please use ", "Sent to ", "Saved as ", "The new one is ", "Ask for ", "Use this: "};
        QString before = QString::fromLatin1(pick(r, leads));
        if (isCard(kind) && r.bounded(2)) before = QStringLiteral("Order %1 paid with ").arg(four);
        return {kind, before, value, after(r) + (r.bounded(2) ? QStringLiteral(" See you") : QString())};
    }
    case 1: {  // a table row, a number (often 4 digits) before the item
        const QString lead = r.bounded(2) ? QStringLiteral("%1  %2  ").arg(rowNumber).arg(year)
                                          : QStringLiteral("%1  ").arg(four);
        ++rowNumber;
        const QString tail = isCard(kind) ? QStringLiteral("  %1/%2  %3")
                                                .arg(between(r, 1, 12), 2, 10, QChar(u'0'))
                                                .arg(between(r, 25, 31))
                                                .arg(digits(r, 3))
                                          : QStringLiteral("  active  ") + year;
        return {kind, lead, value, tail};
    }
    case 2: {  // a form field: label, then the value
        static const char* cardLabels[] = {"Card number: ", "Card ", "Pay with "};
        static const char* labels[] = {"Value: ", "Key: ", "Contact: ", "Token "};
        return {kind, QString::fromLatin1(isCard(kind) ? pick(r, cardLabels) : pick(r, labels)), value,
                r.bounded(2) ? QString() : after(r)};
    }
    default:  // between other words, at the row's start
        return {kind, {}, value, QStringLiteral(" (") + QString::fromLatin1(pick(r, {"primary", "backup", "old"})) + u')'};
    }
}

// Ordinary rows, some of which only look like what the patterns know.
RowSpec ordinaryRow(Random& r) {
    static const char* prose[] = {"The design review moved to Thursday afternoon at three.",
                                  "Remember to book the large meeting room for the offsite.",
                                  "Revenue grew by twelve percent over the previous quarter.",
                                  "Open the settings and choose a folder for new recordings.",
                                  "All changes saved",
                                  "Search the documentation",
                                  "Notifications are turned off until tomorrow morning.",
                                  "OBSOLETE SIZZLES GLOBS: 12 BIG ZOOS LOST",
                                  "loadObsoleteSizzlesBlobIslandLogs2 finished"};
    switch (r.bounded(7)) {
    case 0:
    case 1: return {{}, {}, QString::fromLatin1(pick(r, prose)), {}};
    case 2:
        return {
            {}, {}, QStringLiteral("Copyright %1-%2 Brimvo Ltd.").arg(between(r, 1998, 2015)).arg(between(r, 2016, 2026)), {}};
    case 3:
        return {{},
                {},
                QStringLiteral("Build finished at 2026-%1-%2 %3:%4:%5")
                    .arg(between(r, 1, 12), 2, 10, QChar(u'0'))
                    .arg(between(r, 1, 28), 2, 10, QChar(u'0'))
                    .arg(between(r, 0, 23), 2, 10, QChar(u'0'))
                    .arg(between(r, 0, 59), 2, 10, QChar(u'0'))
                    .arg(between(r, 0, 59), 2, 10, QChar(u'0')),
                {}};
    case 4:
        return {{},
                {},
                QStringLiteral("Downloaded %1 bytes in %2 seconds").arg(between(r, 1000, 99999999)).arg(between(r, 1, 90)),
                {}};
    case 5:
        return {{},
                {},
                QStringLiteral("%1  Berlin  %2  %3  %4")
                    .arg(between(r, 1, 40))
                    .arg(between(r, 1990, 2030))
                    .arg(between(r, 1, 99))
                    .arg(between(r, 100, 999)),
                {}};
    default:
        return {{},
                {},
                QStringLiteral("Version %1.%2.%3 (build %4)")
                    .arg(between(r, 1, 20))
                    .arg(between(r, 0, 30))
                    .arg(between(r, 0, 99))
                    .arg(between(r, 20200101, 20261231)),
                {}};
    }
}

Rect unit(const QRectF& r, const Frame& still) {
    return Rect(r.x() / still.width(), r.y() / still.height(), r.width() / still.width(), r.height() / still.height());
}

struct Theme {
    QColor ground, title, titleText, text, field, fieldBorder;
};

Theme themeOf(Random& r, bool dark) {
    if (dark) {
        const int g = between(r, 24, 48);
        return {QColor(g, g + 2, g + 6),       QColor(g + 14, g + 14, g + 18),
                QColor(200, 200, 205),         QColor(between(r, 200, 235), between(r, 205, 235), between(r, 200, 230)),
                QColor(g - 10, g - 10, g - 8), QColor(g + 40, g + 40, g + 46)};
    }
    const int g = between(r, 238, 255);
    return {QColor(g, g, g),       QColor(g - 24, g - 24, g - 20),
            QColor(40, 40, 45),    QColor(between(r, 15, 60), between(r, 15, 60), between(r, 20, 70)),
            QColor(255, 255, 255), QColor(170, 170, 178)};
}

// Draws the rows of a window from its top; stops when the next row would leave the window.
// `field` rows get an input box behind the value.
void drawRows(QPainter& p, const Frame& still, const QRect& place, const QString& face, int pixels, bool dark,
              const Theme& theme, std::vector<std::pair<RowSpec, bool>>& rows, std::vector<DrawnRow>& drawn) {
    QFont font(face);
    font.setPixelSize(pixels);
    p.setFont(font);
    const QFontMetricsF m(font);
    const double left = place.x() + std::max(10, pixels / 2), right = place.right() - 10;
    const double spacing = std::round(pixels * 1.75);
    double y = place.y() + 34 + spacing;
    for (auto& [row, field] : rows) {
        if (y + m.descent() + 8 > place.bottom()) break;
        const QString text = row.before + row.value + row.after;
        if (left + m.horizontalAdvance(text) + 8 > right) continue;  // too wide for this window: skipped
        const double valueX = left + m.horizontalAdvance(row.before);
        if (field && !row.value.isEmpty()) {
            const QRectF box(valueX - 6, y - m.ascent() - 4, m.horizontalAdvance(row.value) + 12,
                             m.ascent() + m.descent() + 8);
            p.setPen(theme.fieldBorder);
            p.setBrush(theme.field);
            p.drawRoundedRect(box, 3, 3);
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(theme.text);
        p.drawText(QPointF(left, y), text);
        DrawnRow d{row.kind, text, row.value, row.before.size(), {}, {}, face, pixels, dark};
        if (row.kind.empty()) {
            d.ink = unit(m.tightBoundingRect(text).translated(left, y), still);
        } else {
            d.ink = unit(m.tightBoundingRect(row.value).translated(valueX, y), still);
            qsizetype from = 0;
            for (const QString& group : row.value.split(u' ')) {
                const double x = valueX + m.horizontalAdvance(row.value.left(from));
                d.groups.push_back(unit(m.tightBoundingRect(group).translated(x, y), still));
                from += group.size() + 1;
            }
        }
        drawn.push_back(std::move(d));
        y += spacing * (field ? 1.2 : 1.0);
    }
}

void drawFrame(QPainter& p, const QRect& place, const Theme& theme, const QString& title) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(place.translated(3, 4));  // a shadow
    p.setBrush(theme.ground);
    p.drawRect(place);
    p.setBrush(theme.title);
    p.drawRect(QRect(place.x(), place.y(), place.width(), 30));
    p.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(theme.titleText);
    p.drawText(QRect(place.x(), place.y(), place.width(), 30), Qt::AlignCenter, title);
}

}  // namespace

std::vector<DrawnRow> drawWindow(const Frame& still, const QRect& place, const QString& face, int pixels, bool dark,
                                 const std::vector<RowSpec>& rows) {
    Random r(quint32(pixels * 31 + place.x()));
    const Theme theme = themeOf(r, dark);
    QImage image = still.image();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawFrame(p, place, theme, QStringLiteral("Notes"));
    std::vector<std::pair<RowSpec, bool>> list;
    for (const RowSpec& row : rows) list.push_back({row, false});
    std::vector<DrawnRow> drawn;
    drawRows(p, still, place, face, pixels, dark, theme, list, drawn);
    return drawn;
}

DesktopScreen makeDesktop(const DesktopSpec& spec) {
    Random r(spec.seed * 2654435761u + 17);
    DesktopScreen screen{Frame::allocate(spec.width, spec.height), {}};
    // A dark desktop three times in four, with a gradient, and a panel at the top.
    const bool darkDesktop = r.bounded(4) != 0;
    QImage image = screen.still.image();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, spec.width, spec.height);
    if (darkDesktop) {
        ground.setColorAt(0, QColor(between(r, 10, 40), between(r, 15, 45), between(r, 30, 70)));
        ground.setColorAt(1, QColor(between(r, 5, 30), between(r, 5, 30), between(r, 10, 40)));
    } else {
        ground.setColorAt(0, QColor(between(r, 170, 220), between(r, 180, 225), between(r, 190, 235)));
        ground.setColorAt(1, QColor(between(r, 140, 200), between(r, 150, 210), between(r, 160, 220)));
    }
    if (spec.desktop.isValid()) p.fillRect(image.rect(), spec.desktop);
    else p.fillRect(image.rect(), ground);
    const bool alone = spec.windows == DesktopSpec::Windows::darkAlone;
    if (!alone) {
        p.fillRect(QRect(0, 0, spec.width, 28), QColor(20, 20, 22));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRect(12, 0, 400, 28), Qt::AlignVCenter, QStringLiteral("Activities"));
    }

    // Windows side by side, in columns of random widths, with gaps of desktop between them.
    const int windows = spec.windows == DesktopSpec::Windows::any ? between(r, spec.minWindows, spec.maxWindows)
                        : alone                                   ? 1
                                                                  : 2;
    std::vector<int> widths(windows);
    // Two windows leave much of the desktop in view; the usual mix fills the screen.
    const int gap = spec.windows == DesktopSpec::Windows::any ? between(r, 8, 40) : between(r, 20, spec.width / 8);
    int total = spec.width - gap * (windows + 1);
    int weightSum = 0;
    for (int& w : widths) weightSum += (w = between(r, 6, 12));
    int x = gap;
    int rowNumber = 1;
    // Beside a light window, the dark one stands left or right.
    const int darkOne = spec.windows == DesktopSpec::Windows::darkBesideLight ? int(r.bounded(2)) : 0;
    for (int i = 0; i < windows; ++i) {
        int w = i + 1 == windows ? spec.width - gap - x : total * widths[i] / weightSum;
        if (spec.windows == DesktopSpec::Windows::darkBesideLight) w = w * between(r, 45, 100) / 100;
        const int top = alone ? gap : between(r, 40, spec.windows == DesktopSpec::Windows::any ? 110 : spec.height / 4);
        const int bottom = spec.height - between(r, 10, spec.windows == DesktopSpec::Windows::any ? 80 : spec.height / 4);
        const QRect place(x, top, w, bottom - top);
        x += w + gap;
        bool dark = r.bounded(2);
        if (spec.windows != DesktopSpec::Windows::any) dark = alone || i == darkOne;
        const QString face = spec.faces[int(r.bounded(quint32(spec.faces.size())))];
        const int pixels = between(r, spec.minPixels, spec.maxPixels);
        const Theme theme = themeOf(r, dark);
        drawFrame(p, place, theme, QString::fromLatin1(pick(r, {"Terminal", "Settings", "Mail", "Billing", "Editor"})));
        // Rows alternate at random between items and ordinary text, about half each.
        std::vector<std::pair<RowSpec, bool>> rows;
        for (int n = 0; n < 60; ++n) {
            if (r.bounded(2)) {
                RowSpec row = itemRow(r, pick(r, kinds), rowNumber);
                const bool field = row.before.endsWith(u':') || row.before.endsWith(QStringLiteral(": "));
                rows.push_back({std::move(row), field && r.bounded(2)});
            } else {
                rows.push_back({ordinaryRow(r), false});
            }
        }
        drawRows(p, screen.still, place, face, pixels, dark, theme, rows, screen.rows);
    }
    return screen;
}

double coveredShare(const Rect& box, const std::vector<Rect>& spots) {
    constexpr int nx = 32, ny = 8;
    int inside = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const Point at{box.minX() + box.width() * (i + 0.5) / nx, box.minY() + box.height() * (j + 0.5) / ny};
            inside += std::any_of(spots.begin(), spots.end(), [&](const Rect& s) { return s.contains(at); });
        }
    return double(inside) / (nx * ny);
}

Frame throughMovie(const Frame& still, int height, const QString& path) {
    const double f = double(height) / 1080;
    const int w = int(std::lround(still.width() * f / 2)) * 2, h = int(std::lround(still.height() * f / 2)) * 2;
    const Frame scaled = Frame::fromImage(still.image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    s.video = VideoSettings{VideoCodec::h264, w, h, 2};
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(2));
    for (int i = 0; i < 2; ++i) writer.appendVideo(scaled, MediaTime{i, 2});
    if (!writer.finishAndWait()) return {};
    FrameGrabber::Options grab;
    grab.maximumSize = Size{2560, 2560};
    auto grabber = FrameGrabber::open(path, grab);
    if (!grabber) return {};
    auto frame = grabber->frame(0.0);
    QFile::remove(path);
    return frame ? frame->frame : Frame{};
}

}  // namespace tessary::screens
