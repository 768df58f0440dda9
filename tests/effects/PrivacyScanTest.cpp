#include "effects/PrivacyScan.h"
#include "effects/PrivacyScanner.h"

#include "effects/AnalysisFixtures.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/TextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <pthread.h>

namespace tessary {
namespace {

using fixtures::drawFace;
using fixtures::drawTyped;
using fixtures::MovieSpec;
using fixtures::TypedLine;
using fixtures::TypedScreen;
using fixtures::writeMovie;

// A line of a drawn screen and where its sensitive part was drawn, in the unit square.
struct ScreenLine {
    QString label;  // drawn before the value, never sensitive
    QString value;
    bool sensitive;
    bool dark = false;  // light text on a dark strip, as a terminal shows it
    Rect drawn;         // filled in when drawn
};

// Draws the lines as a text editor would show them: dark text on white (or light on a dark
// strip), 28-pixel sans serif, one under another from the top left.
void drawScreen(const Frame& frame, std::vector<ScreenLine>& lines) {
    image::fill(frame, Color::white());
    QImage image = frame.image();
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    const QFontMetricsF metrics(font);
    double y = 90;
    for (ScreenLine& line : lines) {
        const double x = 120;
        if (line.dark) p.fillRect(QRectF(0, y - 60, frame.width(), 90), QColor(30, 32, 40));
        p.setPen(line.dark ? QColor(220, 230, 220) : QColor(30, 30, 30));
        p.drawText(QPointF(x, y), line.label + line.value);
        const double valueX = x + metrics.horizontalAdvance(line.label);
        const QRectF box(valueX, y - metrics.ascent(), metrics.horizontalAdvance(line.value),
                         metrics.ascent() + metrics.descent());
        line.drawn = Rect(box.x() / frame.width(), box.y() / frame.height(), box.width() / frame.width(),
                          box.height() / frame.height());
        y += 90;
    }
}

double covered(const Rect& drawn, const std::vector<PrivacyTrack::Spot>& spots) {
    double best = 0;
    for (const auto& s : spots) {
        if (s.kind != PrivacyTrack::Kind::text) continue;
        const Rect i = s.rect.intersection(drawn);
        best = std::max(best, i.width() * i.height() / (drawn.width() * drawn.height()));
    }
    return best;
}

bool touched(const Rect& drawn, const std::vector<PrivacyTrack::Spot>& spots) {
    return std::any_of(spots.begin(), spots.end(), [&](const auto& s) { return s.rect.intersects(drawn); });
}

std::vector<ScreenLine> secretsScreen() {
    return {
        {"Send the invoice to ", "jane.doe@example.com", true, false, {}},
        {"Card on file: ", "4111 1111 1111 1111", true, false, {}},
        {"Order number ", "4111 1111 1111 1112", false, false, {}},
        {"Call us on ", "+44 20 7946 0958", true, false, {}},
        {"$ export AWS_ACCESS_KEY_ID=", "AKIAIOSFODNN7EXAMPLE", true, true, {}},
        {"The meeting moved to ", "Thursday afternoon", false, false, {}},
    };
}

// Every message of every category, at every level, while it lives.
class LogCapture {
public:
    LogCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        s_self = this;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard guard(s_self->m_lock);
            s_self->m_messages << text;
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_self = nullptr;
    }
    QStringList messages() {
        std::lock_guard guard(m_lock);
        return m_messages;
    }

private:
    static inline LogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_lock;
    QStringList m_messages;
};

// A face, its size in pixels, and whether the screen is dark.
struct TypeFace {
    const char* family;
    int pixels;
    bool dark;
    std::string name() const { return std::string(family) + " " + std::to_string(pixels) + " px" + (dark ? " dark" : ""); }
};

class PrivacyScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = PrivacyScanner::create();
        ASSERT_TRUE(made) << made.error().message().toStdString();
        m_scanner.emplace(std::move(*made));
    }
    // Every group of every card line is covered on the typed screen; the last line, an order
    // number that fails the check digit, is left untouched.
    void expectCardsCoveredAndTheOrderReadable(const TypeFace& type, const std::vector<TypedLine>& lines);
    std::optional<PrivacyScanner> m_scanner;
};

TEST_F(PrivacyScanTest, SecretsOnAFullHdScreenGetCoveringSpotsAndNothingReadIsLogged) {
    Frame screen = Frame::allocate(1920, 1080);
    auto lines = secretsScreen();
    drawScreen(screen, lines);
    std::vector<PrivacyTrack::Spot> spots;
    QStringList messages;
    {
        LogCapture capture;
        spots = m_scanner->find(screen);
        messages = capture.messages();
    }
    for (const auto& line : lines) {
        if (line.sensitive) EXPECT_GT(covered(line.drawn, spots), 0.95) << line.value.toStdString() << " is not covered";
        else EXPECT_FALSE(touched(line.drawn, spots)) << line.value.toStdString() << " was taken for a secret";
    }
    EXPECT_TRUE(std::all_of(spots.begin(), spots.end(), [](const auto& s) { return s.kind == PrivacyTrack::Kind::text; }));
    for (const QString& message : messages)
        for (const char* word : {"example", "4111", "7946", "AKIA", "invoice", "Thursday", "meeting"})
            EXPECT_FALSE(message.contains(QString::fromLatin1(word), Qt::CaseInsensitive))
                << "logged: " << message.toStdString();
}

// A card number in four groups, as a payment form shows it under its label, in type that
// recognition reads with its first group damaged ("A111", "4U11") and in type it reads whole:
// either way the number is covered from its first digit to its last.
TEST_F(PrivacyScanTest, ACardNumberInGroupsIsCoveredWhole) {
    const std::vector<TypeFace> types = {
        {"Liberation Serif", 20, false}, {"Liberation Serif", 16, false}, {"Inter", 40, true}, {"DejaVu Sans", 28, false}};
    for (const TypeFace& type : types) {
        Frame screen = Frame::allocate(1280, 720);
        const QColor ground = type.dark ? QColor(30, 32, 40) : QColor(Qt::white);
        const QColor pen = type.dark ? QColor(220, 230, 220) : QColor(20, 20, 20);
        QImage image = screen.image();
        image.fill(ground);
        QPainter p(&image);
        QFont font(QString::fromLatin1(type.family));
        font.setPixelSize(type.pixels);
        p.setFont(font);
        p.setPen(pen);
        const QString number = QStringLiteral("4111 1111 1111 1111");
        const QFontMetricsF metrics(font);
        const QPointF at(160, 300);
        p.drawText(QPointF(at.x(), at.y() - 2.5 * metrics.height()), QStringLiteral("Card number"));
        p.drawText(at, number);
        p.end();
        // The digits' ink, of the whole number and of its first group: what must not stay readable.
        const auto inkOf = [&](const QString& text) {
            const QRectF ink = metrics.tightBoundingRect(text).translated(at);
            return Rect(ink.x() / 1280, ink.y() / 720, ink.width() / 1280, ink.height() / 720);
        };
        const auto spots = m_scanner->find(screen);
        EXPECT_GT(covered(inkOf(number), spots), 0.95) << type.family << " " << type.pixels << " px: the number";
        EXPECT_GT(covered(inkOf(number.left(4)), spots), 0.95) << type.family << " " << type.pixels << " px: its first group";
    }
}

void PrivacyScanTest::expectCardsCoveredAndTheOrderReadable(const TypeFace& type, const std::vector<TypedLine>& lines) {
    const TypedScreen screen = drawTyped(type.family, type.pixels, type.dark, lines);
    const auto spots = m_scanner->find(screen.frame);
    for (std::size_t l = 0; l + 1 < lines.size(); ++l)
        for (std::size_t g = 0; g < screen.groups[l].size(); ++g)
            EXPECT_GT(covered(screen.groups[l][g], spots), 0.95)
                << type.name() << ": group " << g << " of " << lines[l].value.toStdString();
    for (const Rect& group : screen.groups.back())
        EXPECT_FALSE(touched(group, spots)) << type.name() << ": the order number was hidden";
}

// A card number printed beside its expiry, its security code, a row number or other columns
// of a table is read as one run of digits with them; every group of the card is covered, in
// faces and sizes of screens light and dark, while an order number that fails the check digit
// beside the same neighbours stays readable.
TEST_F(PrivacyScanTest, ACardAmongItsNeighboursIsCoveredGroupByGroup) {
    const std::vector<TypeFace> types = {{"DejaVu Sans", 16, false},
                                         {"DejaVu Sans Mono", 14, true},
                                         {"Liberation Serif", 20, false},
                                         {"Inter", 24, true},
                                         {"Liberation Sans", 13, false}};
    const std::vector<TypedLine> lines = {
        {"1  ", "4242 4242 4242 4242", "  12/28  123"},     {"Expires 11/29  ", "6011 1111 1111 1117", "  CVC 318"},
        {"", "6011 1111 1111 1117", "  12/28  123"},        {"2  ", "3782 822463 10005", "  09/27  4821  Visa"},
        {"3  ", "5555555555554444", "  09/27  Amex  2026"}, {"Order 4  ", "4111 1111 1111 1112", "  12/28  shipped"},
    };
    for (const TypeFace& type : types) {
        expectCardsCoveredAndTheOrderReadable(type, lines);
    }
}

// Type in which recognition misreads a digit of a card number ("4441 1144 1111 1111",
// "5955 5555 5555 4444"), so that its first reading fails the check digit: the number is read
// again and covered whole all the same, while an order number that fails the check digit
// however it is read stays readable.
TEST_F(PrivacyScanTest, ACardWithAMisreadDigitIsCoveredWhole) {
    const std::vector<TypeFace> types = {{"Liberation Mono", 15, false}, {"Liberation Mono", 16, true},
                                         {"Liberation Mono", 22, true},  {"Liberation Sans", 13, true},
                                         {"Noto Sans", 13, false},       {"Inter", 13, false}};
    const std::vector<TypedLine> lines = {
        {"Card: ", "4111 1111 1111 1111", ""},        {"Visa ", "4242 4242 4242 4242", ""},
        {"", "5555 5555 5555 4444", "  12/28"},       {"Card ", "4012888888881881", ""},
        {"Saved ", "6011 1111 1111 1117", "  09/27"}, {"Order ", "2738 9065 3829 0637", ""},
    };
    for (const TypeFace& type : types) {
        expectCardsCoveredAndTheOrderReadable(type, lines);
    }
}

// Keys and addresses in type that recognition reads with a space inside them or a character
// misread ("anna _k@", "sk-proj-...Or€hj...", "xoxb-...-...324.13W5..."): each is covered whole,
// from its first character to its last, never from or up to the damage.
TEST_F(PrivacyScanTest, AKeyOrAddressReadDamagedIsCoveredWhole) {
    const std::vector<TypeFace> types = {{"DejaVu Sans Mono", 24, true}, {"DejaVu Sans Mono", 13, false},
                                         {"DejaVu Serif", 13, true},     {"Noto Sans", 28, true},
                                         {"DejaVu Sans", 13, false},     {"Liberation Sans", 13, false},
                                         {"DejaVu Serif", 16, false},    {"Noto Sans", 13, true},
                                         {"Noto Sans", 16, true},        {"Inter", 24, false},
                                         {"Noto Sans", 24, true},        {"Noto Sans", 13, false}};
    // Split so that a piece holds no digit, the first piece is short or phone-like, or at a
    // dot; an underscore dropped without a mark; a space right after the key's kind.
    const std::vector<TypedLine> lines = {
        {"Please use ", "anna_k@example.org", " for the renewal today."},
        {"7  production  ", "sk-proj-g3oimpQEz9yOrEhjZK1PBzaAIBCP2Oaq", "  active"},
        {"TOKEN=", "xoxb-0768408820-3516930171324-I3W5KTFEs47ekiogiBiTCs7g", ""},
        {"Value: ", "37e60408978e0388b06bb3e82855801bfe1869c7", ""},
        {"Value: ", "AKIAGPJ42FE4Q3N5LCQF", ""},
        {"Contact ", "j.smith+billing@mail.example.co.uk", ""},
        {"Please use ", "sk-proj-Wo0EztF8RYXdIXN5xHoW8Sus6pRPA0ya", " today."},
        {"Value: ", "c26342aa51e676e29f5e4e14d818ababd3cc78f6", ""},
        {"12  production  ", "95104e94511e7ae2fe23cfc5a5f30c592bd7e226", "  active"},
        {"Value: ", "798d75f690d980b384420c16260ecaeaaf01cfff", ""},
        {"Value: ", "ghp_8hBOkb3v12VAWHuoeEuxHJJMto0nMULUYkIx", ""},
        {"Value: ", "AIzajQNRlfBD4H-3gt-txyqP1-4_FuJ6yZ0Cey3", ""},
        {"5  production  ", "anna_k@brimvo.io", "  active"},
        {"Value: ", "sk-proj-YDJa0Yv5EBm1UU85G24WbXgJQee99Zwj", ""},
    };
    for (const TypeFace& type : types) {
        const TypedScreen screen = drawTyped(type.family, type.pixels, type.dark, lines);
        const auto spots = m_scanner->find(screen.frame);
        for (std::size_t l = 0; l < lines.size(); ++l)
            EXPECT_GT(covered(screen.groups[l][0], spots), 0.95) << type.name() << ": " << lines[l].value.toStdString();
    }
}

// Random keys with few digits, some of which recognition reads as the letters they resemble
// (0 as O, 5 as S, 1 as I or l), or loses a character of, are covered whole; lines of words
// full of those letters stay readable.
TEST_F(PrivacyScanTest, ARandomKeyWithDigitsReadAsLettersIsCoveredAndLookAlikeWordsAreNot) {
    const std::vector<TypeFace> types = {{"DejaVu Sans", 13, false},     {"DejaVu Sans", 24, false},
                                         {"Liberation Sans", 13, false}, {"Liberation Sans", 13, true},
                                         {"Noto Sans", 13, true},        {"Inter", 13, true},
                                         {"DejaVu Serif", 16, false},    {"Liberation Sans", 24, true}};
    const std::vector<TypedLine> keys = {
        {"Value: ", "jGTkxlKwOUEdBOOOTX14MzIzu4DcPj5M", ""},
        {"Please use ", "2YlWKlt9cnDjHAkqgIvMMOv7LhQ0YPrM", " today."},
        {"Value: ", "LwHxPEEOcL7Bu4AMMrDJR3VIH2lYxpbg", ""},
        {"13  production  ", "bZyk3gvd664GOyZLjLi7cLACsTyAtEOr", "  active"},
        {"Value: ", "PS5DjwTmD3w6C0bfsOzkKt3YyJ3ShQbk", ""},
        {"Please use ", "f4NgEk58JQULMutqFot7bfh5ghnEpg42", " today."},
        {"Value: ", "ClnzkdryIkkJX1d7Ikx373u3IIwLSZ6r", ""},
        {"Please use ", "jQCL9R5cKEiMP9cIw5Doqj2JTWJNif3d", " today."},
    };
    const std::vector<TypedLine> words = {
        {"", "OBSOLETE SIZZLES GLOBS: 12 BIG ZOOS LOST", ""},
        {"", "LEGACY_OBSOLETE_SIZZLES_BLOB_LOGS_2", ""},
        {"", "loadObsoleteSizzlesBlobIslandLogs2 finished", ""},
    };
    std::vector<TypedLine> lines = keys;
    lines.insert(lines.end(), words.begin(), words.end());
    for (const TypeFace& type : types) {
        const TypedScreen screen = drawTyped(type.family, type.pixels, type.dark, lines);
        const auto spots = m_scanner->find(screen.frame);
        for (std::size_t l = 0; l < keys.size(); ++l)
            EXPECT_GT(covered(screen.groups[l][0], spots), 0.95) << type.name() << ": " << lines[l].value.toStdString();
        for (std::size_t l = keys.size(); l < lines.size(); ++l)
            for (const Rect& word : screen.groups[l])
                EXPECT_FALSE(touched(word, spots)) << type.name() << ": " << lines[l].value.toStdString() << " was hidden";
    }
}

// A joined card number in small type that recognition reads as letters or a mix ("ausumasiisiia41",
// "aqnnt111111111") is read again and covered whole when two readings agree on a valid number;
// an order number that fails the check digit, read the same way, stays readable.
TEST_F(PrivacyScanTest, AJoinedCardReadAsLettersIsReadAgainAndCoveredWhole) {
    const std::vector<TypeFace> types = {{"Liberation Sans", 13, false}, {"Liberation Sans", 13, true},
                                         {"Inter", 16, false},           {"Inter", 16, true},
                                         {"DejaVu Serif", 13, false},    {"DejaVu Serif", 13, true}};
    const std::vector<TypedLine> lines = {
        {"Card number: ", "4111111111111111", ""},
        {"", "4111111111111111", "  12/28  123"},
        {"3  ", "4111111111111111", "  09/27  4821  Visa"},
        {"Card ", "5555555555554444", ""},
        {"Order ", "4111111111111112", ""},
    };
    for (const TypeFace& type : types) {
        expectCardsCoveredAndTheOrderReadable(type, lines);
    }
}

// The threads of this process whose name is `name`: a thread is named after the one that
// started it until it names itself.
int threadsNamed(const QString& name) {
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name) ++count;
    }
    return count;
}

// A scan reads stills on worker threads started after its recognisers were made; the text is
// read there on the worker's thread alone, without a team of helper threads that a busy machine
// can keep waiting.
TEST(PrivacyTextRecognitionTest, TextIsReadOnTheCallingThreadAlone) {
    auto recognizer = TextRecognizer::create();
    ASSERT_TRUE(recognizer) << recognizer.error().message().toStdString();
    Frame screen = Frame::allocate(1280, 720);
    std::vector<ScreenLine> lines = secretsScreen();
    lines.resize(3);
    drawScreen(screen, lines);
    ASSERT_FALSE((*recognizer)->recognize(screen).empty());  // on the thread that made it

    const QString name = QStringLiteral("ocr.worker");
    int helpers = -1;
    std::size_t read = 0;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), name.toLatin1().constData());
        read = (*recognizer)->recognize(screen).size();
        helpers = threadsNamed(name) - 1;  // started by this thread and still alive
    });
    worker.join();
    EXPECT_GT(read, 0u);
    EXPECT_EQ(helpers, 0) << "the worker's text was read by a team of threads";
}

TEST_F(PrivacyScanTest, FacesBecomeFaceSpotsAndABlankStillHasNone) {
    Frame photo = Frame::allocate(1280, 720);
    image::fill(photo, Color{0.78, 0.8, 0.82, 1});
    drawFace(photo, {640, 360}, 260);
    const auto spots = m_scanner->find(photo);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].kind, PrivacyTrack::Kind::face);
    EXPECT_TRUE(spots[0].rect.contains({0.5, 0.5}));
    EXPECT_GT(spots[0].rect.width(), 0.12);

    Frame blank = Frame::allocate(1920, 1080);
    image::fill(blank, Color::white());
    EXPECT_TRUE(m_scanner->find(blank).empty());
}

TEST(PrivacyMovieScanTest, ScansOnlyChangedStillsAndFollowsTheScreen) {
    // Four seconds of a still screen whose card number appears at 2 s.
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("screen.mp4"));
    auto before = secretsScreen();
    before.resize(1);
    auto after = secretsScreen();
    after.resize(2);
    MovieSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.seconds = 4;
    spec.paint = [&](const Frame& f, int i) { drawScreen(f, i < 20 ? before : after); };
    writeMovie(movie, spec);

    std::vector<double> progress;
    PrivacyScan::Stats stats;
    auto track = PrivacyScan::run(
        movie, {}, [&](double f) { progress.push_back(f); }, {}, &stats);
    ASSERT_TRUE(track) << track.error().message().toStdString();
    ASSERT_EQ(track->frames.size(), 8u);
    EXPECT_EQ(track->step, 0.5);
    EXPECT_EQ(stats.scanned, 2) << "unchanged stills were scanned again, or a change was missed";
    for (std::size_t k = 0; k < 8; ++k) {
        const auto& frame = track->frames[k];
        EXPECT_DOUBLE_EQ(frame.time, 0.5 * double(k));
        EXPECT_GT(covered(before[0].drawn, frame.spots), 0.95) << "at " << frame.time;
        EXPECT_EQ(frame.spots.size(), k < 4 ? 1u : 2u) << "at " << frame.time;
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(PrivacyMovieScanTest, MoviesWithoutAReadablePictureFailInsteadOfHidingNothing) {
    QTemporaryDir dir;
    const QString soundOnly = dir.filePath(QStringLiteral("sound.mp4"));
    MovieSpec spec;
    spec.video = false;
    spec.sound = std::vector<float>(48000, 0.1f);
    writeMovie(soundOnly, spec);
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp4"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    for (const QString& path : {soundOnly, garbage, dir.filePath(QStringLiteral("missing.mp4"))}) {
        auto track = PrivacyScan::run(path, {}, {});
        EXPECT_FALSE(track) << path.toStdString();
    }
}

TEST(PrivacyMovieScanTest, CancellingEndsTheScanWithoutATrack) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("screen.mp4"));
    MovieSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.seconds = 3;
    spec.paint = [](const Frame& f, int i) { image::fillRect(f, Rect(i * 10, 100, 40, 40), Color::black()); };
    writeMovie(movie, spec);
    std::stop_source stop;
    auto track = PrivacyScan::run(
        movie, {}, [&](double) { stop.request_stop(); }, stop.get_token());
    ASSERT_FALSE(track);
    EXPECT_EQ(track.error().code, ScanError::Code::cancelled);
}

}  // namespace
}  // namespace tessary
