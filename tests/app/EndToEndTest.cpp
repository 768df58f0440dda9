// The application as a person uses it, built exactly as main() builds it, on the test display
// under a window manager, with a sound server whose default microphone hears a spoken sentence.
// Driven by clicks and keys on the real windows; the files it writes are checked with the media
// probe. Every step leaves a screenshot in screenshots/EndToEnd-<case>-<step>.png beside the test log.
#include "app/QmlModules.h"
#include "app/StudioApplication.h"
#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "studio/LiveEditorHost.h"
#include "studio/StudioModel.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/MessageWatch.h"
#include "support/PulseModule.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"
#include "support/TestHome.h"
#include "support/ToneFile.h"
#include "support/XInput.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;
using Phase = RecordingState::Phase;

// A window of another program (ffplay) in the middle of the screen for the screen recording to
// show: the screen capture leaves the windows of its own process out of recordings.
class Scenery {
public:
    // `input`: ffplay's input arguments for a picture of `size`, shown under `title`.
    Scenery(const QString& title, const QSize& size, const QStringList& input) : m_title(title) {
        const QPoint at = QGuiApplication::primaryScreen()->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        m_player.start(QStringLiteral("ffplay"),
                       QStringList{"-loglevel", "error", "-an", "-noborder", "-window_title", title, "-left",
                                   QString::number(at.x()), "-top", QString::number(at.y())} +
                           input);
    }
    ~Scenery() { hide(); }
    // Whether the window is on screen.
    bool shown() {
        return m_player.waitForStarted() &&
               waitUntil(
                   [&] {
                       QProcess find;
                       find.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", m_title});
                       return find.waitForFinished(tessary::test::scaled(5000)) && find.exitCode() == 0;
                   },
                   20000);
    }
    void hide() {
        if (m_player.state() == QProcess::NotRunning) return;
        m_player.kill();
        m_player.waitForFinished(tessary::test::scaled(5000));
    }

private:
    QString m_title;
    QProcess m_player;
};

// A plain red window a third of the screen's size: a zoom into the middle of the picture shows
// more red.
class RedScenery : public Scenery {
public:
    RedScenery()
        : Scenery(QStringLiteral("e2e-scenery"), size(),
                  {"-f", "lavfi", "-i",
                   QStringLiteral("color=c=0xE01010:s=%1x%2:r=5").arg(size().width()).arg(size().height())}) {}

private:
    static QSize size() { return QGuiApplication::primaryScreen()->geometry().size() / 3; }
};

// A yellow note of four lines in large type: a secret key and an e-mail address in its upper
// half, two lines of plain words of about the same length in its lower half. Yellow, so that
// the note is found again in any picture of the screen.
class SecretScenery : public Scenery {
public:
    static constexpr QSize noteSize{1500, 640};
    static QColor paper() { return QColor(255, 230, 0); }

    explicit SecretScenery(const QString& picture)
        : Scenery(QStringLiteral("e2e-secret"), noteSize,
                  {"-f", "image2", "-loop", "1", "-framerate", "5", "-i", draw(picture)}) {}

private:
    static QString draw(const QString& path) {
        QImage note(noteSize, QImage::Format_RGB32);
        note.fill(paper());
        QPainter p(&note);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(58);
        p.setFont(font);
        p.setPen(Qt::black);
        const QStringList lines{QStringLiteral("sk_live_4eC39HqLyjWDarjtT1zdp7dc"), QStringLiteral("jane.doe@example.com"),
                                QStringLiteral("Notes for the spring launch"), QStringLiteral("Bring the slides and samples")};
        for (int i = 0; i < lines.size(); ++i) p.drawText(QPoint(60, 110 + i * 160), lines[i]);
        p.end();
        note.save(path);
        return path;
    }
};

double redFraction(const QImage& image) {
    qint64 red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    return image.isNull() ? 0 : double(red) / (double(image.width()) * image.height());
}

// The share of pixels inside `area` (a rectangle of the unit square) that differ clearly
// between two pictures of the same size.
double changedFraction(const QImage& a, const QImage& b, const QRectF& area) {
    if (a.isNull() || a.size() != b.size()) return 0;
    const QRect r = QRectF(area.x() * a.width(), area.y() * a.height(), area.width() * a.width(), area.height() * a.height())
                        .toAlignedRect()
                        .intersected(a.rect());
    qint64 changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 90;
        }
    return r.isEmpty() ? 0 : double(changed) / (double(r.width()) * r.height());
}

// Where the yellow note lies in a picture: the rows and columns that hold a good run of its
// paper colour. Empty when there is none.
QRect noteIn(const QImage& image) {
    const auto paper = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 170 && qBlue(p) < 100; };
    std::vector<int> rows(std::size_t(image.height()), 0), columns(std::size_t(image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (paper(image.pixel(x, y))) {
                ++rows[std::size_t(y)];
                ++columns[std::size_t(x)];
            }
    const auto span = [](const std::vector<int>& counts, int least) {
        int first = -1, last = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[std::size_t(i)] > least) {
                if (first < 0) first = i;
                last = i;
            }
        return std::pair{first, last};
    };
    const auto [top, bottom] = span(rows, image.width() / 20);
    const auto [left, right] = span(columns, image.height() / 20);
    if (top < 0 || left < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// How much detail a part of a picture holds: the mean step of brightness between neighbouring
// pixels. Sharp type on paper gives a lot; blurred type little.
double detail(const QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect().adjusted(0, 0, -1, -1));
    if (r.isEmpty()) return 0;
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int here = qGray(image.pixel(x, y));
            sum += std::abs(qGray(image.pixel(x + 1, y)) - here) + std::abs(qGray(image.pixel(x, y + 1)) - here);
        }
    return sum / (double(r.width()) * r.height());
}

double seconds(const Json& report) {
    return report.contains("format") ? std::stod(report["format"].value("duration", "0")) : 0;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        icons.emplace();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
        if (!qEnvironmentVariableIsSet("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server (scripts/run-tests.sh)";
        for (const char* tool : {"openbox", "xprop", "xdotool", "flite", "paplay", "pactl", "ffmpeg", "ffplay"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/setup-deps.sh installs it)";
        test::emptyHome();
        if (HasFatalFailure()) return;
        startWindowManager();
        // A microphone that hears what is played into its own sink. Not a monitor, so the studio
        // takes it as the default microphone.
        voiceSink = std::make_unique<test::PulseModule>(
            "module-null-sink sink_name=e2e_voice sink_properties=device.description=Voice");
        microphone = std::make_unique<test::PulseModule>(
            "module-remap-source master=e2e_voice.monitor source_name=e2e_microphone "
            "source_properties=device.description=Microphone");
        ASSERT_TRUE(voiceSink->loaded() && microphone->loaded());
        ASSERT_EQ(std::system("pactl set-default-source e2e_microphone"), 0);
        QProcess flite;
        flite.start(QStringLiteral("flite"), {"-voice", "slt", "-t", "Hello there, welcome to the studio.", "-o", speech});
        ASSERT_TRUE(flite.waitForFinished(tessary::test::scaled(30000)) && flite.exitCode() == 0);

        application = StudioApplication::launch(Settings::standard());
        ASSERT_TRUE(application) << "the main window did not load";
        window = application->window();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(30000)));
        host = qobject_cast<LiveEditorHost*>(
            qmlEngine(window)->rootContext()->contextProperty(QStringLiteral("appEditor")).value<QObject*>());
        ASSERT_TRUE(host);
    }
    void TearDown() override {
        EXPECT_TRUE(test::MissingIcons::none()) << test::MissingIcons::text().toStdString();
        icons.reset();
        if (speaker.state() != QProcess::NotRunning) {
            speaker.kill();
            speaker.waitForFinished(tessary::test::scaled(3000));
        }
        application.reset();
        microphone.reset();
        voiceSink.reset();
        if (wm.state() != QProcess::NotRunning) {
            wm.terminate();
            if (!wm.waitForFinished(tessary::test::scaled(5000))) wm.kill();
        }
    }

    void startWindowManager() {
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(wm.waitForStarted());
        // Up once the window it names on the root window exists (a former run leaves the name).
        const auto running = [] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            if (!xprop.waitForFinished(tessary::test::scaled(5000))) return false;
            const QString id = QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1Char('#'), 1).trimmed();
            if (id.isEmpty()) return false;
            xprop.start(QStringLiteral("xprop"), {"-id", id, "_NET_WM_NAME"});
            return xprop.waitForFinished(tessary::test::scaled(5000)) && xprop.exitCode() == 0 &&
                   xprop.readAllStandardOutput().contains("Openbox");
        };
        ASSERT_TRUE(waitUntil(running, 20000)) << "openbox did not come up";
    }

    StudioModel& studio() { return application->studio(); }
    Phase phase() { return studio().recordingState().phase; }

    // Items of a window, visible or not, by object name; the window's popups included.
    static QQuickItem* root(QQuickWindow* w) {
        return w->contentItem()->parentItem() ? w->contentItem()->parentItem() : w->contentItem();
    }
    static QQuickItem* find(QQuickItem* in, const std::function<bool(QQuickItem*)>& match) {
        if (match(in)) return in;
        for (QQuickItem* child : in->childItems())
            if (QQuickItem* found = find(child, match)) return found;
        return nullptr;
    }
    static QQuickItem* named(QQuickItem* in, const QString& name) {
        return find(in, [&](QQuickItem* i) { return i->objectName() == name; });
    }
    QQuickItem* item(const QString& name) { return named(root(window), name); }
    // Waits for a visible item of that name.
    QQuickItem* shown(const QString& name, QQuickItem* in = nullptr, int ms = 10000) {
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = named(in ? in : root(window), name)) && found->isVisible(); }, ms);
        return found && found->isVisible() ? found : nullptr;
    }
    // A visible control of `type` ("QQuickMenuItem", "QQuickAbstractButton") by its text.
    QQuickItem* control(const char* type, const QString& text, QQuickItem* in = nullptr) {
        QQuickItem* found = nullptr;
        waitUntil(
            [&] {
                found = find(in ? in : root(window), [&](QQuickItem* i) {
                    return i->isVisible() && i->inherits(type) && i->property("text").toString() == text;
                });
                return found != nullptr;
            },
            10000);
        return found;
    }

    // A click at (fx, fy) of `target` once it has come to rest.
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton, double fx = 0.5, double fy = 0.5) {
        ASSERT_TRUE(target);
        ASSERT_TRUE(test::waitUntilSettled(target)) << target->objectName().toStdString() << " keeps moving";
        const QPoint at = target->mapToScene(QPointF(target->width() * fx, target->height() * fy)).toPoint();
        QTest::mouseMove(target->window(), at);
        QTest::mouseClick(target->window(), button, {}, at);
        runEventsFor(150);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(window, k, mods);
        runEventsFor(100);
    }
    void shot(const QString& step, QQuickWindow* w = nullptr) {
        runEventsFor(300);  // animations come to rest
        // Named after the case and numbered in the order of its steps.
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString path = test::saveScreenshot(
            w ? *w : *window, QStringLiteral("EndToEnd-%1-%2-%3").arg(test).arg(++shots, 2, 10, QLatin1Char('0')).arg(step));
        EXPECT_FALSE(path.isEmpty()) << step.toStdString();
    }
    void saveFrame(const QImage& image, const QString& name) {
        QDir().mkpath(QStringLiteral("screenshots"));
        EXPECT_TRUE(image.save(QStringLiteral("screenshots/EndToEnd-%1.png").arg(name))) << name.toStdString();
    }

    // The floating panel whose view has that object name (the recording controls).
    QQuickWindow* panel(const QString& view) {
        QQuickWindow* found = nullptr;
        waitUntil(
            [&] {
                for (QWindow* w : QGuiApplication::topLevelWindows())
                    if (auto* q = qobject_cast<QQuickWindow*>(w); q && q != window && q->isVisible() && named(root(q), view))
                        found = q;
                return found != nullptr;
            },
            20000);
        return found;
    }

    // Dual mode from its tab, Ctrl+R, the countdown, and the sentence spoken into the microphone
    // once the take runs; returns the recording controls.
    QQuickWindow* recordWithSpeech() {
        click(item(QStringLiteral("tab_dual")));
        EXPECT_EQ(studio().captureModeName(), QStringLiteral("dual"));
        shot(QStringLiteral("studio-dual"));
        key(Qt::Key_R, Qt::ControlModifier);
        if (!waitUntil([&] { return phase() == Phase::recording; }, 30000)) {
            ADD_FAILURE() << "the recording did not start";
            return nullptr;
        }
        QQuickWindow* controls = panel(QStringLiteral("recordingControls"));
        EXPECT_TRUE(controls) << "no recording controls while recording";
        runEventsFor(600);
        speaker.start(QStringLiteral("paplay"), {QStringLiteral("--device=e2e_voice"), speech});
        EXPECT_TRUE(speaker.waitForStarted());
        return controls;
    }

    // The export sheet (Ctrl+E), a format and "File", and its Export button: the save dialog
    // comes up with the proposed name. Returns the dialog's file name field.
    QLineEdit* askToExport(const QString& format) {
        if (!studio().showingExport()) key(Qt::Key_E, Qt::ControlModifier);
        // The sheet is a popup: its items hang under the popup's own item.
        QQuickItem* sheet = nullptr;
        waitUntil(
            [&] {
                sheet = find(root(window), [](QQuickItem* i) {
                    return i->isVisible() && i->parent() && i->parent()->objectName() == QStringLiteral("exportSheet");
                });
                return sheet != nullptr;
            },
            10000);
        if (!sheet) {
            ADD_FAILURE() << "Ctrl+E did not open the export sheet";
            return nullptr;
        }
        click(named(sheet, QStringLiteral("segment_") + format));
        click(named(sheet, QStringLiteral("segment_File")));
        shot(QStringLiteral("export-sheet-") + format);
        click(named(sheet, QStringLiteral("exportButton")));
        QFileDialog* dialog = fileDialog();
        EXPECT_TRUE(dialog) << "no save dialog";
        return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    }
    // The application's file dialog, once it holds the keyboard.
    static QFileDialog* fileDialog() {
        QFileDialog* dialog = nullptr;
        waitUntil(
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isActiveWindow();
            },
            20000);
        return dialog && dialog->isActiveWindow() ? dialog : nullptr;
    }
    // Clicks the button `which` of the file dialog that holds `inside`, through the X server.
    static void press(QWidget* inside, QDialogButtonBox::StandardButton which) {
        ASSERT_TRUE(inside);
        auto* buttons = inside->window()->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(buttons);
        QPushButton* button = buttons->button(which);
        ASSERT_TRUE(button && button->isEnabled());
        ASSERT_TRUE(test::xClick(button->mapToGlobal(button->rect().center())));
    }

    std::unique_ptr<StudioApplication> application;
    QQuickWindow* window = nullptr;
    LiveEditorHost* host = nullptr;
    QProcess wm;
    QProcess speaker;
    std::optional<test::MissingIcons> icons;
    std::unique_ptr<test::PulseModule> voiceSink;
    std::unique_ptr<test::PulseModule> microphone;
    QTemporaryDir scratch;
    QString speech = scratch.filePath(QStringLiteral("speech.wav"));
    int shots = 0;
};

// Record with sound, edit (cut, speed, undo and redo, zoom, captions, music), export as MP4,
// ProRes and GIF through the save dialog, and find the recording and its exports in the library.
TEST_F(EndToEnd, ADualRecordingIsEditedExportedAndListed) {
    shot(QStringLiteral("library"));
    RedScenery scenery;
    ASSERT_TRUE(scenery.shown()) << "ffplay did not show the red scenery";
    // The user's click on the window makes it the active one for the keys again.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(10000)));
    QQuickWindow* controls = recordWithSpeech();
    ASSERT_TRUE(controls);
    shot(QStringLiteral("recording-controls"), controls);
    ASSERT_TRUE(speaker.waitForFinished(tessary::test::scaled(20000)));
    runEventsFor(1500);
    click(named(root(controls), QStringLiteral("stopButton")));

    // The finished take opens in the editor.
    ASSERT_TRUE(waitUntil([&] { return !studio().editorPathText().isEmpty() && host->editor(); }, 60000));
    scenery.hide();
    const QString movie = studio().editorPathText();
    EditorModel* editor = host->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->isLoaded() && !editor->isWorking(); }, 60000));
    ASSERT_TRUE(shown(QStringLiteral("editorView")));
    // The window is back; the user's click on it makes it the active one for the keys.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(10000)));
    shot(QStringLiteral("editor"));
    {
        const auto report = probe::ffprobe(movie);
        ASSERT_TRUE(report) << movie.toStdString();
        EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
        EXPECT_EQ(probe::streamsOf(*report, "audio").size(), 1u);
        EXPECT_GT(probe::maxVolumeDb(movie), -30) << "the microphone's speech is in the recording";
    }
    const double recorded = editor->outputDuration();
    ASSERT_GT(recorded, 3.5);

    // A cut with the cut tool (C) at four fifths of the clip.
    key(Qt::Key_C);
    click(item(QStringLiteral("clip0")), Qt::LeftButton, 0.8);
    key(Qt::Key_C);
    ASSERT_TRUE(waitUntil([&] { return editor->segments().size() == 2; }, 5000));
    const double cut = editor->segments()[0].end;
    EXPECT_NEAR(cut, 0.8 * recorded, 0.4);

    // 2× for the second clip from its context menu.
    click(item(QStringLiteral("clip1")), Qt::RightButton);
    click(control("QQuickMenuItem", QStringLiteral("Speed of This Clip")));
    click(control("QQuickMenuItem", QString::fromUtf8("2\u00D7")));
    ASSERT_TRUE(waitUntil([&] { return editor->segments().size() == 2 && editor->segments()[1].speed == 2; }, 5000));
    shot(QStringLiteral("cut-and-speed"));

    // Undo (Ctrl+Z) takes the speed back, redo (Ctrl+Shift+Z) brings it again.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return editor->segments()[1].speed == 1; }, 5000));
    EXPECT_EQ(editor->segments().size(), 2u) << "one undo takes back one step";
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return editor->segments()[1].speed == 2; }, 5000));
    const double edited = cut + (recorded - cut) / 2;
    EXPECT_NEAR(editor->outputDuration(), edited, 0.05);

    // A zoom (Z) from 2.4 s: the playhead goes there with a click on the first clip.
    const double zoomAt = 2.4;
    click(item(QStringLiteral("clip0")), Qt::LeftButton, zoomAt / cut);
    key(Qt::Key_Z);
    ASSERT_TRUE(waitUntil([&] { return editor->zoomRegions().size() == 1; }, 5000));
    const ZoomRegion zoom = editor->zoomRegions().front();
    EXPECT_NEAR(zoom.start, zoomAt, 0.2);
    shot(QStringLiteral("zoom"));

    // Captions from the transcript of the spoken sentence.
    click(item(QStringLiteral("rail_captions")));
    click(shown(QStringLiteral("generateTranscript")));
    ASSERT_TRUE(waitUntil([&] { return editor->document().captions.has_value(); }, 120000))
        << (editor->transcriptError() ? editor->transcriptError()->toStdString() : "no transcript");
    const std::vector<CaptionWord> words = editor->document().captions->words;
    ASSERT_GE(words.size(), 2u);
    // A word well before the zoom, and where its caption sits in the picture.
    const auto word = std::find_if(words.begin(), words.end(), [&](const CaptionWord& w) {
        return w.start > 0.5 && (w.start + w.end) / 2 < zoom.start - 0.4;
    });
    ASSERT_NE(word, words.end());
    const double wordAt = (word->start + word->end) / 2;
    click(item(QStringLiteral("clip0")), Qt::LeftButton, wordAt / cut);
    QQuickItem* box = shown(QStringLiteral("captionBox"));
    ASSERT_TRUE(box) << "no caption on the player at " << wordAt;
    QQuickItem* surface = item(QStringLiteral("playerSurface"));
    const QSizeF frame(surface->property("frameSize").toSize());
    ASSERT_FALSE(frame.isEmpty());
    const QSizeF fitted = frame.scaled(surface->size(), Qt::KeepAspectRatio);
    const QRectF picture(surface->mapToScene(
                             QPointF((surface->width() - fitted.width()) / 2, (surface->height() - fitted.height()) / 2)),
                         fitted);
    const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    const QRectF captionArea((boxRect.x() - picture.x()) / picture.width(), (boxRect.y() - picture.y()) / picture.height(),
                             boxRect.width() / picture.width(), boxRect.height() / picture.height());
    shot(QStringLiteral("captions"));

    // Music imported through the file dialog, by the name of a song in the folder it opens on.
    // The sound pane's Music tab (beside Voice), then Import Music….
    click(item(QStringLiteral("rail_audio")));
    click(shown(QStringLiteral("paneTabs")), Qt::LeftButton, 0.75);
    QQuickItem* import = shown(QStringLiteral("musicImportEmpty"));
    ASSERT_TRUE(import);
    click(import);
    // The dialog opens in the home folder; the song is chosen there by its name.
    const QString song = QDir::home().filePath(QStringLiteral("EndToEnd Theme.wav"));
    QFile::remove(song);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(test::writeToneFile(330, 0.3, 8)), song));
    QFileDialog* importDialog = fileDialog();
    ASSERT_TRUE(importDialog) << "no import dialog";
    QLineEdit* songName = importDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(songName);
    ASSERT_TRUE(waitUntil([&] { return songName->hasFocus(); }, 10000));
    ASSERT_TRUE(test::xType(QFileInfo(song).fileName()));
    ASSERT_TRUE(waitUntil([&] { return songName->text() == QFileInfo(song).fileName(); }, 10000));
    EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("EndToEnd-music-dialog")).isEmpty());
    // Return opens the song; the name field's completion list, when it shows, takes a Return first.
    for (int attempt = 0; attempt < 3 && QApplication::activeModalWidget(); ++attempt) {
        ASSERT_TRUE(test::xKey(QStringLiteral("Return")));
        waitUntil([&] { return !QApplication::activeModalWidget(); }, 5000);
    }
    ASSERT_FALSE(QApplication::activeModalWidget()) << "the import dialog stayed open";
    QFile::remove(song);
    click(shown(QStringLiteral("song_EndToEnd Theme.wav")));
    // Songs are kept with the recordings: "Music" in the recordings folder of the videos folder.
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
                                  QStringLiteral("/Brimvo Studio/Music/EndToEnd Theme.wav")));
    ASSERT_TRUE(waitUntil([&] { return editor->document().music.has_value(); }, 5000));
    shot(QStringLiteral("music"));

    // A file export asks where to save; cancelling that leaves exporting free: Ctrl+E opens
    // the sheet again.
    QLineEdit* fileName = askToExport(QStringLiteral("MP4"));
    ASSERT_TRUE(fileName);
    EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("EndToEnd-save-dialog")).isEmpty());
    press(fileName, QDialogButtonBox::Cancel);
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }, 5000));
    key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return studio().showingExport(); }, 5000)) << "a cancelled save blocks the next export";

    struct Format {
        QString title, extension;
        std::string codec;
        bool sound;
    };
    const QFileInfo recording(movie);
    for (const Format& f :
         {Format{"MP4", "mp4", "h264", true}, Format{"ProRes", "mov", "prores", true}, Format{"GIF", "gif", "gif", false}}) {
        SCOPED_TRACE(f.title.toStdString());
        const QString expected = recording.completeBaseName() + QStringLiteral(" Edited.") + f.extension;
        fileName = askToExport(f.title);
        ASSERT_TRUE(fileName);
        EXPECT_EQ(fileName->text(), expected) << "the proposed name";
        press(fileName, QDialogButtonBox::Save);
        // The export runs with its progress over the player, then says where it went.
        bool progressShown = false;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (QQuickItem* p = item(QStringLiteral("exportPercent")); p && p->isVisible()) progressShown = true;
                return studio().toastMessage() == QStringLiteral("Exported ") + expected;
            },
            120000))
            << studio().toastMessage().toStdString();
        EXPECT_TRUE(progressShown);
        shot(QStringLiteral("exported-") + f.title);

        const QString path = recording.dir().filePath(expected);
        const auto report = probe::ffprobe(path);
        ASSERT_TRUE(report) << path.toStdString();
        const auto video = probe::streamsOf(*report, "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0].value("codec_name", ""), f.codec);
        EXPECT_EQ(probe::streamsOf(*report, "audio").size(), f.sound ? 1u : 0u);
        EXPECT_NEAR(seconds(*report), edited, 0.2);

        // The zoom: the red middle of the screen fills more of the picture. The caption: the
        // word's picture differs from the silent start where the caption sits.
        const QImage plain = probe::frameAt(path, 0.25);
        const QImage zoomed = probe::frameAt(path, std::min(zoom.start + 1.0, cut - 0.1));
        const QImage spoken = probe::frameAt(path, wordAt);
        ASSERT_FALSE(plain.isNull() || zoomed.isNull() || spoken.isNull());
        saveFrame(zoomed, f.title + QStringLiteral("-zoom"));
        saveFrame(spoken, f.title + QStringLiteral("-caption"));
        EXPECT_GT(redFraction(plain), 0.005);
        EXPECT_GT(redFraction(zoomed), 1.8 * redFraction(plain));
        EXPECT_GT(changedFraction(plain, spoken, captionArea), 0.03);
    }

    // The library lists the recording and its exports.
    click(item(QStringLiteral("backButton")));
    ASSERT_TRUE(shown(QStringLiteral("libraryView")));
    // The card of a file, or the large card of the latest recording.
    const auto card = [&](const QString& name) {
        return find(root(window), [&](QQuickItem* i) {
            return i->isVisible() && (i->objectName() == QStringLiteral("card:") + name ||
                                      (i->objectName() == QStringLiteral("heroCard") &&
                                       QFileInfo(i->property("path").toString()).fileName() == name));
        });
    };
    // Each movie has its card, named after its file: the recording, the MP4 and the ProRes
    // export (a GIF is a picture, not a movie).
    for (const QString& name : {recording.fileName(), recording.completeBaseName() + QStringLiteral(" Edited.mp4"),
                                recording.completeBaseName() + QStringLiteral(" Edited.mov")})
        EXPECT_TRUE(waitUntil([&] { return card(name) != nullptr; }, 10000)) << name.toStdString();
    QQuickItem* count = shown(QStringLiteral("countLabel"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("1 recordings")) << "exports are not recordings";
    shot(QStringLiteral("library-after"));
}

// Desktop mode from its tab: the launcher, the display picked under the pointer, a take with
// the camera bubble while a note shows a secret key and an e-mail address, the editor's privacy
// blur, and an export in which the secret half of the note is blurred and the other half is not.
TEST_F(EndToEnd, ADesktopRecordingHidesTheSecretsItShowsInItsExport) {
    SecretScenery scenery(scratch.filePath(QStringLiteral("note.png")));
    ASSERT_TRUE(scenery.shown()) << "ffplay did not show the note";
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(10000)));

    // The Desktop tab: the window steps aside for the recorder bar.
    click(item(QStringLiteral("tab_desktop")));
    QQuickWindow* bar = panel(QStringLiteral("displayTile"));
    ASSERT_TRUE(bar) << "the desktop launcher did not open";
    // The launcher can show before the studio has switched its mode on its queue.
    EXPECT_TRUE(waitUntil([&] { return studio().captureModeName() == QStringLiteral("desktop"); }))
        << "the studio is in " << studio().captureModeName().toStdString() << " mode";
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 10000)) << "the main window did not step aside";
    shot(QStringLiteral("launcher"), bar);

    // The display under the pointer, offered on the start card; Start records it.
    click(named(root(bar), QStringLiteral("displayTile")));
    ASSERT_TRUE(test::xMove(QGuiApplication::primaryScreen()->geometry().center()));
    QQuickWindow* card = panel(QStringLiteral("cardStartButton"));
    ASSERT_TRUE(card) << "no start card for the display";
    shot(QStringLiteral("start-card"), card);
    click(named(root(card), QStringLiteral("cardStartButton")));
    ASSERT_TRUE(waitUntil([&] { return phase() == Phase::recording; }, 30000)) << "the recording did not start";
    QQuickWindow* hud = panel(QStringLiteral("recordingControls"));
    ASSERT_TRUE(hud) << "no heads-up display while recording";
    EXPECT_TRUE(studio().layout().desktop.showsCamera) << "the take has its camera bubble";
    runEventsFor(3000);
    shot(QStringLiteral("recording"), hud);
    click(named(root(hud), QStringLiteral("stopButton")));

    // The take opens in the editor.
    ASSERT_TRUE(waitUntil([&] { return !studio().editorPathText().isEmpty() && host->editor(); }, 60000));
    const QString movie = studio().editorPathText();
    EditorModel* editor = host->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->isLoaded() && !editor->isWorking() && window->isVisible(); }, 60000));
    EXPECT_TRUE(editor->isDesktop());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(10000)));
    shot(QStringLiteral("editor"));

    // The background pane's privacy page, and "Hide sensitive data".
    click(item(QStringLiteral("rail_background")));
    click(shown(QStringLiteral("paneTabs")), Qt::LeftButton, 5.0 / 6);
    QQuickItem* hide = shown(QStringLiteral("hideSensitive"));
    ASSERT_TRUE(hide) << "no privacy page in the editor of a desktop recording";
    click(named(hide, QStringLiteral("switch")));
    ASSERT_TRUE(waitUntil([&] { return editor->document().desktop && editor->document().desktop->hideSensitive; }, 5000));
    // The scan runs at background priority: slow on a busy machine, but it reports how far it came.
    const auto scanProgress = [&] {
        const auto read = editor->privacyScan();
        return read ? QStringLiteral("%1 % of its stills read").arg(*read * 100, 0, 'f', 0).toStdString()
                    : std::string("no progress reported");
    };
    ASSERT_TRUE(waitUntil([&] { return !editor->isPrivacyScanning(); }, 180000))
        << "the privacy scan did not end: " << scanProgress();
    ASSERT_FALSE(editor->privacyScanError()) << editor->privacyScanError()->toStdString();
    // The note's upper and lower halves in a picture of the screen's recording.
    const auto halves = [](const QImage& picture) {
        const QRect note = noteIn(picture);
        const int margin = note.height() / 12;
        const QRect upper(note.left() + margin, note.top() + margin, note.width() - 2 * margin,
                          note.height() / 2 - 2 * margin);
        return std::pair{upper, upper.translated(0, note.height() / 2)};
    };
    // The player shows the blur as soon as the scan has found the secrets.
    QQuickItem* surface = item(QStringLiteral("playerSurface"));
    ASSERT_TRUE(surface);
    const auto blurredInPlayer = [&] {
        const QRectF area = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const QImage player = window->grabWindow().copy(
            QRectF(area.topLeft() * window->devicePixelRatio(), area.size() * window->devicePixelRatio()).toRect());
        if (noteIn(player).width() < player.width() / 8) return false;
        const auto [secret, plain] = halves(player);
        return detail(player, secret) < 0.35 * detail(player, plain);
    };
    EXPECT_TRUE(waitUntil(blurredInPlayer, 10000)) << "the player shows the secrets unblurred";
    shot(QStringLiteral("privacy"));

    // Exported as MP4 through the save dialog.
    QLineEdit* fileName = askToExport(QStringLiteral("MP4"));
    ASSERT_TRUE(fileName);
    const QString expected = QFileInfo(movie).completeBaseName() + QStringLiteral(" Edited.mp4");
    EXPECT_EQ(fileName->text(), expected);
    press(fileName, QDialogButtonBox::Save);
    ASSERT_TRUE(waitUntil([&] { return studio().toastMessage() == QStringLiteral("Exported ") + expected; }, 180000))
        << studio().toastMessage().toStdString();
    shot(QStringLiteral("exported"));

    // In the recording the note's two halves hold about as much detail; in the export its
    // secret half is blurred and its plain half is as sharp as before.
    const QString exported = QFileInfo(movie).dir().filePath(expected);
    const double at = editor->outputDuration() / 2;
    const QImage before = probe::frameAt(movie, at);
    const QImage after = probe::frameAt(exported, at);
    ASSERT_FALSE(before.isNull() || after.isNull());
    saveFrame(before, QStringLiteral("desktop-recorded"));
    saveFrame(after, QStringLiteral("desktop-exported"));
    const auto [secretBefore, plainBefore] = halves(before);
    const auto [secretAfter, plainAfter] = halves(after);
    ASSERT_GT(noteIn(before).width(), before.width() / 4) << "the note is not in the recording";
    ASSERT_GT(noteIn(after).width(), after.width() / 4) << "the note is not in the export";
    const double recordedSecret = detail(before, secretBefore), recordedPlain = detail(before, plainBefore);
    const double exportedSecret = detail(after, secretAfter), exportedPlain = detail(after, plainAfter);
    EXPECT_GT(recordedSecret, 0.6 * recordedPlain) << "the halves differ in the recording itself";
    EXPECT_LT(exportedSecret, 0.35 * exportedPlain) << "the secret half is not blurred";
    EXPECT_GT(exportedPlain, 0.7 * recordedPlain * after.width() / before.width()) << "the plain half lost its detail";
}

// Quitting during a take finishes the movie before the process ends: the file plays with its
// picture and sound.
TEST_F(EndToEnd, QuittingWhileRecordingLeavesAPlayableMovie) {
    QQuickWindow* controls = recordWithSpeech();
    ASSERT_TRUE(controls);
    ASSERT_TRUE(speaker.waitForFinished(tessary::test::scaled(20000)));
    shot(QStringLiteral("quit-recording"), controls);

    // The quit: SIGTERM, as the session's end sends it.
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    bool overran = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        overran = true;
        QCoreApplication::exit(1);
    });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_FALSE(overran) << "the application did not quit";

    QStringList movies;
    for (QDirIterator it(QDir::homePath(), {QStringLiteral("*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        movies << it.next();
    ASSERT_EQ(movies.size(), 1) << movies.join(u',').toStdString();
    const auto report = probe::ffprobe(movies[0]);
    ASSERT_TRUE(report);
    EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
    EXPECT_EQ(probe::streamsOf(*report, "audio").size(), 1u);
    EXPECT_GT(seconds(*report), 2.0);
    EXPECT_GT(probe::maxVolumeDb(movies[0]), -30);
    EXPECT_FALSE(probe::frameAt(movies[0], 1.0).isNull());
}

}  // namespace
}  // namespace tessary
