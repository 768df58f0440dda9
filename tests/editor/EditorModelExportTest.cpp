// The editor's export: which documents need frame processing, and whole exports of recordings
// the tests write themselves, watched through the model's progress.
#include "editor/EditorModel.h"

#include "MediaFixtures.h"
#include "document/EditStore.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/MovieCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

using test::waitUntil;

TEST(ExportProcessing, OnlyDocumentsWithEffectsNeedTheFrameRenderer) {
    auto with = [](auto change) {
        EditDocument d(10);
        change(d);
        return d;
    };
    CameraLook warm;
    warm.warmth = 0.4;
    CameraLook faint = warm;
    faint.intensity = 0.001;
    CameraLook flat;
    flat.intensity = 0.5;  // every adjustment 0: neutral whatever its intensity
    DividerSettings divider;
    divider.style = DividerStyle::line;
    Captions silent;
    silent.enabled = true;
    Captions off;
    off.enabled = false;
    off.words = {CaptionWord{Uuid::create(), "hi", 0, 1}};
    Captions spoken = off;
    spoken.enabled = true;
    CursorSettings hidden;
    hidden.hidden = true;
    struct Case {
        const char* name;
        EditDocument document;
        ExportFacts facts;
        bool expected;
    };
    const std::vector<Case> cases{
        {"nothing at all", EditDocument(10), {}, false},
        {"a neutral look", with([&](EditDocument& d) { d.look = flat; }), {}, false},
        {"a look of intensity 0.001", with([&](EditDocument& d) { d.look = faint; }), {}, false},
        {"a warm look", with([&](EditDocument& d) { d.look = warm; }), {}, true},
        {"an active divider without a split", with([&](EditDocument& d) { d.divider = divider; }), {}, false},
        {"an active divider over a split", with([&](EditDocument& d) { d.divider = divider; }), {true, false, false}, true},
        {"an empty zoom list", with([](EditDocument& d) { d.zooms = std::vector<ZoomRegion>{}; }), {}, false},
        {"a zoom", with([](EditDocument& d) { d.zooms = std::vector<ZoomRegion>{ZoomRegion{}}; }), {}, true},
        {"a recorded pointer", EditDocument(10), {false, true, false}, true},
        {"a hidden recorded pointer", with([&](EditDocument& d) { d.cursor = hidden; }), {false, true, false}, false},
        {"captions switched off", with([&](EditDocument& d) { d.captions = off; }), {}, false},
        {"captions without words", with([&](EditDocument& d) { d.captions = silent; }), {}, false},
        {"captions with words", with([&](EditDocument& d) { d.captions = spoken; }), {}, true},
        {"a fullscreen stretch",
         with([](EditDocument& d) { d.fullscreens = std::vector<LayoutRegion>{LayoutRegion{}}; }),
         {},
         true},
        {"a desktop recording", EditDocument(10), {false, false, true}, true},
        {"a transition", with([](EditDocument& d) { d.transitions = std::vector<CutTransition>{CutTransition{}}; }), {}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(needsFrameProcessing(c.document, c.facts), c.expected) << c.name;
}

// A recording with a voice track, opened in a loaded editor.
struct Opened {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    std::unique_ptr<EditorModel> model;
    std::vector<std::optional<double>> progress;  // every value exportProgress took

    explicit Opened(double seconds, std::function<void(Opened&)> prepare = {}) {
        FixtureOptions o;
        o.width = 320;
        o.height = 180;
        o.seconds = seconds;
        o.keyFrameInterval = 30;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        writeFixture(movie, o);
        if (prepare) prepare(*this);
        model = std::make_unique<EditorModel>(movie);
        QObject::connect(model.get(), &EditorModel::exportProgressChanged, model.get(),
                         [this] { progress.push_back(model->exportProgress()); });
        EXPECT_TRUE(waitUntil([&] { return model->isLoaded() && !model->isWorking(); }));
    }

    // Runs an export to its end and returns its outcome.
    std::optional<Status<ExportError>> run(const ExportOptions& options, const QString& target,
                                           std::function<void()> whileRunning = {}) {
        std::optional<Status<ExportError>> result;
        model->exportEdit(options, OutputSettings::Codec::h264, target, [&](Status<ExportError> s) { result = s; });
        if (whileRunning) whileRunning();
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result;
    }
};

QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\."));
}

TEST(EditorExport, MovieReplacesTheTargetAndProgressEndsAtOneThenNone) {
    Opened opened(2.0);
    const QString target = opened.dir.filePath("Clip Edited.mp4");
    ASSERT_TRUE(files::writeAtomically(target, "an older export").ok());
    ExportOptions o;
    o.resolution = ExportOptions::Resolution::p720;  // not enlarged: 320 × 180 stays
    auto result = opened.run(o, target);
    ASSERT_TRUE(result && result->ok()) << result->error().message().toStdString();
    ASSERT_GE(opened.progress.size(), 3u);
    EXPECT_EQ(opened.progress.front(), 0.0);
    EXPECT_EQ(opened.progress[opened.progress.size() - 2], 1.0);
    EXPECT_EQ(opened.progress.back(), std::nullopt);
    EXPECT_FALSE(opened.model->exportProgress());
    const Json report = ffprobe(target);
    const auto video = probe::streamsOf(report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["width"], 320);
    EXPECT_EQ(probe::streamsOf(report, "audio").size(), 1u);
    EXPECT_TRUE(hiddenFiles(opened.dir.path()).isEmpty());
}

// A recording cut off half way (a copy that stopped, a disk that filled) still has a header
// that describes all of it. The editor says it is damaged and takes the length that really
// decodes, and so does its export: nothing is filled in where the file has nothing.
TEST(EditorExport, ADamagedRecordingEditsAndExportsOnlyWhatDecodes) {
    struct Case {
        const char* name;
        bool cut;
    };
    for (const Case c : {Case{"whole", false}, Case{"half its media cut off", true}}) {
        SCOPED_TRACE(c.name);
        Opened opened(4.0, [&](Opened& o) {
            if (!c.cut) return;
            // Half of its media gone: cut half way into the media data, behind the header.
            QFile file(o.movie);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 media = file.readAll().indexOf("mdat") - 4;
            ASSERT_GT(media, 0);
            ASSERT_TRUE(file.resize(media + (file.size() - media) / 2));
        });
        EXPECT_EQ(opened.model->sourceDamaged(), c.cut);
        const double length = opened.model->sourceDuration();
        if (c.cut) {
            EXPECT_GT(length, 1.0);
            EXPECT_LT(length, 3.0);
        } else {
            EXPECT_NEAR(length, 4.0, 0.05);
        }
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        ASSERT_TRUE(result && result->ok());
        const Json report = ffprobe(target);
        EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), length, 0.1);
        const auto frames = videoPackets(target);
        EXPECT_NEAR(double(frames.size()), length * 30, 3) << "every exported frame was decoded from the recording";
    }
}

TEST(EditorExport, ACommitWhileExportingDoesNotChangeTheFile) {
    Opened opened(2.0);
    const QString target = opened.dir.filePath("Clip Edited.mp4");
    auto result = opened.run(ExportOptions{}, target, [&] {
        // Cut the second half away as soon as the export has started.
        EditDocument d = opened.model->document();
        ASSERT_TRUE(d.split(1.0));
        d.segments[1].removed = true;
        opened.model->apply(d, "Delete Clip");
        ASSERT_NEAR(opened.model->outputDuration(), 1.0, 0.01);
    });
    ASSERT_TRUE(result && result->ok());
    auto info = MovieInfo::probe(target);
    ASSERT_TRUE(info.ok());
    EXPECT_NEAR(info->duration.seconds(), 2.0, 0.1);
}

TEST(EditorExport, FailureOrCancelLeavesTheTargetAsItWas) {
    Opened opened(2.0);
    const QString target = opened.dir.filePath("Clip Edited.mp4");
    ASSERT_TRUE(files::writeAtomically(target, "an older export").ok());
    auto cancelled = opened.run(ExportOptions{}, target, [&] { opened.model->cancelExport(); });
    ASSERT_TRUE(cancelled && !cancelled->ok());
    EXPECT_EQ(cancelled->error().engine.writerError.code, MediaError::Code::cancelled);
    EXPECT_EQ(*files::readAll(target), QByteArray("an older export"));
    EXPECT_TRUE(hiddenFiles(opened.dir.path()).isEmpty());
    EXPECT_EQ(opened.progress.back(), std::nullopt);

    auto failed = opened.run(ExportOptions{}, opened.dir.filePath("missing/Clip Edited.mp4"));
    ASSERT_TRUE(failed && !failed->ok());
    EXPECT_FALSE(failed->error().message().isEmpty());
    EXPECT_FALSE(opened.model->exportProgress());
}

TEST(EditorExport, GifAtTheGifRateAndSize) {
    Opened opened(1.0);
    const QString target = opened.dir.filePath("Clip Edited.gif");
    ExportOptions o;
    o.format = ExportOptions::Format::gif;
    o.gifResolution = ExportOptions::Resolution::p480;  // never enlarged: 320 × 180 stays
    o.gifFPS = 10;
    auto result = opened.run(o, target);
    ASSERT_TRUE(result && result->ok());
    const auto video = probe::streamsOf(ffprobe(target), "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], "gif");
    EXPECT_EQ(video[0]["width"], 320);
    EXPECT_EQ(opened.progress.back(), std::nullopt);
}

// An exported file is the user's: its mode is what the user's umask gives any new file, for a
// movie and a GIF alike, though it is written under a private temporary name first.
TEST(EditorExport, FilesGetTheModeTheUmaskGives) {
    Opened opened(1.0);
    struct Case {
        const char* name;
        mode_t umask;
        ExportOptions::Format format;
        QFile::Permissions expected;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const std::vector<Case> cases{
        {"movie under 022", 022, ExportOptions::Format::mp4, owner | QFile::ReadGroup | QFile::ReadOther},
        {"movie under 077", 077, ExportOptions::Format::mp4, owner},
        {"GIF under 022", 022, ExportOptions::Format::gif, owner | QFile::ReadGroup | QFile::ReadOther},
        {"movie under 002", 002, ExportOptions::Format::mp4, owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther},
    };
    // The process's umask for one case, put back however the case ends.
    struct Umask {
        const mode_t before;
        explicit Umask(mode_t mask) : before(::umask(mask)) {}
        ~Umask() { ::umask(before); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Umask umask(c.umask);
        ExportOptions o;
        o.format = c.format;
        const QString target = opened.dir.filePath(QString::fromLatin1(c.name) +
                                                   (c.format == ExportOptions::Format::gif ? ".gif" : ".mp4"));
        auto result = opened.run(o, target);
        ASSERT_TRUE(result && result->ok());
        EXPECT_EQ(QFile::permissions(target), c.expected);
    }
}

// A desktop recording: its screen movie, a camera movie and the sidecar naming them.
// A desktop recording of 1 s without a camera, edited with `style`.
void makeDesktop(Opened& o, const DesktopStyle& style) {
    SourceInfo info;
    SourceInfo::Frame f;
    f.layout.mode = CaptureMode::desktop;
    info.frames = {f};
    info.hasScreen = true;
    ASSERT_TRUE(SourceStore::save(info, o.movie).ok());
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(o.movie)).ok());
    FixtureOptions screen;
    screen.width = 640;
    screen.height = 360;
    screen.seconds = 1.0;
    screen.fileType = MovieFileType::quickTime;
    screen.crashSafe = false;
    writeFixture(files::sidecarPath(o.movie, ".screen.mov"), screen);
    EditDocument d(1.0);
    d.desktop = style;
    ASSERT_TRUE(EditStore::save(d, o.movie).ok());
}

void makeDesktop(Opened& o, bool hideSensitive) {
    DesktopStyle style;
    style.hideSensitive = hideSensitive;
    makeDesktop(o, style);
}

TEST(EditorExport, DesktopExportsDrawTheDesktopAndRefuseToShowWhatWasNotFound) {
    {
        Opened opened(1.0, [](Opened& o) { makeDesktop(o, false); });
        ASSERT_TRUE(opened.model->isDesktop());
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        ASSERT_TRUE(result && result->ok()) << result->error().message().toStdString();
        EXPECT_EQ(probe::streamsOf(ffprobe(target), "video").size(), 1u);
    }
    {
        // The export waits for the privacy scan that opening started, and includes its track.
        Opened opened(1.0, [](Opened& o) { makeDesktop(o, true); });
        ASSERT_TRUE(opened.model->isPrivacyScanning() || opened.model->lookBox()->privacyValue());
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        ASSERT_TRUE(result && result->ok()) << result->error().message().toStdString();
        EXPECT_TRUE(QFile::exists(files::sidecarPath(opened.movie, ".privacy.json")));
    }
    {
        // A screen movie the scan cannot read: nothing found, so nothing is exported.
        Opened opened(1.0, [](Opened& o) {
            makeDesktop(o, true);
            ASSERT_TRUE(files::writeAtomically(files::sidecarPath(o.movie, ".screen.mov"), "not a movie").ok());
        });
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        EXPECT_TRUE(opened.model->privacyScanError());
        ASSERT_TRUE(result && !result->ok());
        EXPECT_EQ(result->error().message(),
                  "Sensitive text could not be found, so it could not be hidden. Nothing was exported.");
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(opened.progress.back(), std::nullopt);
    }
}

// An edit whose background picture or wallpaper names a pipe: the pipe is never opened for
// reading (the open would wait for a writer for ever), the export draws the style's gradient in
// its place, and the editor closes.
TEST(EditorExport, ABackgroundThatNamesAPipeNeitherBlocksTheExportNorTheClose) {
    for (const BackgroundKind kind : {BackgroundKind::image, BackgroundKind::wallpaper}) {
        SCOPED_TRACE(int(kind));
        Opened opened(1.0, [kind](Opened& o) {
            const QString pipe = o.dir.filePath("Background.png");
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            DesktopStyle style;
            style.backgroundKind = kind;
            style.imagePath = pipe.toStdString();
            style.wallpaper = pipe.toStdString();
            makeDesktop(o, style);
        });
        ASSERT_TRUE(opened.model->isDesktop());
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        ASSERT_TRUE(result && result->ok()) << (result ? result->error().message().toStdString() : "no result");
        EXPECT_EQ(probe::streamsOf(ffprobe(target), "video").size(), 1u);
        opened.model->close();
        opened.model.reset();
    }
}

// A desktop recording made without a camera has no picture for a bubble: its export draws none,
// although its style, like the default one, asks for the camera. The export equals that of the
// same style with the camera switched off.
TEST(EditorExport, ADesktopRecordingWithoutACameraExportsNoBubble) {
    auto exported = [](bool showsCamera) {
        DesktopStyle style;
        style.backgroundKind = BackgroundKind::color;
        style.color = RGBA{0.95, 0.75, 0.3, 1};  // far from the dark of an empty bubble
        style.shape = BubbleShape::square;
        style.cameraSize = 0.4;
        style.showsCamera = showsCamera;
        Opened opened(1.0, [&](Opened& o) { makeDesktop(o, style); });
        EXPECT_TRUE(opened.model->isDesktop());
        const QString target = opened.dir.filePath("Clip Edited.mp4");
        ExportOptions o;
        o.resolution = ExportOptions::Resolution::p720;
        auto result = opened.run(o, target);
        EXPECT_TRUE(result && result->ok()) << (result ? result->error().message().toStdString() : "no result");
        return probe::frameAt(target, 0.5).convertToFormat(QImage::Format_RGB32);
    };
    const QImage asked = exported(true);
    const QImage reference = exported(false);
    ASSERT_FALSE(asked.isNull());
    ASSERT_EQ(asked.size(), reference.size());
    // Pixels far apart: a bubble covers several percent of the frame; the same pictures encoded
    // alike differ nowhere near that much.
    qint64 differing = 0;
    for (int y = 0; y < asked.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(asked.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < asked.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > 48) ++differing;
        }
    }
    const qint64 pixels = qint64(asked.width()) * asked.height();
    EXPECT_LT(differing, pixels / 1000) << differing << " of " << pixels << " pixels differ: a bubble was drawn";
    if (HasFailure()) {
        asked.save(QStringLiteral("desktop-without-camera-export.png"));
        reference.save(QStringLiteral("desktop-without-camera-reference.png"));
    }
}

// Every stored number of an edit pushed to the far end of what its reader accepts: each number
// of a full document in turn is set to +1e308 (then, in a second edit, -1e308) and kept when the
// document still reads. The edit opens as stored, and its export has whole pictures and sound
// that is not driven into clipping.
TEST(EditorExport, EditsStoredAtTheEndsOfEveryRangeExportSanely) {
    EditDocument full(2.0);
    ASSERT_TRUE(full.split(1.0));
    full.look = CameraLook{};
    full.divider = DividerSettings{};
    full.divider->shadowOpacity = 0.5;
    full.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 0.2, 1.5, 1.6, {0.5, 0.5}, false}};
    full.cursor = CursorSettings{};
    full.captions = Captions{};
    full.captions->words = {CaptionWord{Uuid::create(), "hello", 0.1, 0.6}, CaptionWord{Uuid::create(), "there", 0.7, 1.2}};
    full.fullscreens = std::vector<LayoutRegion>{
        LayoutRegion{Uuid::create(), 1.2, 1.6, FullscreenTarget::camera, 0.3, Point{0.5, 0.5}, 1.2, std::nullopt}};
    full.transitions = std::vector<CutTransition>{
        CutTransition{Uuid::create(), CutTransition::Place::cut, full.segments[1].id, TransitionKind::fade, 0.5}};
    const Json base = *encodeJson(full);

    std::vector<Json::json_pointer> numbers;
    const std::function<void(const Json&, const Json::json_pointer&)> walk = [&](const Json& j, const Json::json_pointer& at) {
        if (j.is_number()) numbers.push_back(at);
        else if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it) walk(it.value(), at / it.key());
        else if (j.is_array())
            for (std::size_t i = 0; i < j.size(); ++i) walk(j[i], at / i);
    };
    walk(base, Json::json_pointer());
    ASSERT_GT(numbers.size(), 40u);

    for (const double extreme : {1e308, -1e308}) {
        SCOPED_TRACE(extreme);
        Json stored = base;
        int pushed = 0;
        for (const Json::json_pointer& at : numbers) {
            Json tried = stored;
            tried[at] = extreme;
            if (EditStore::decode(QByteArray::fromStdString(tried.dump()))) {
                stored = std::move(tried);
                ++pushed;
            }
        }
        EXPECT_GT(pushed, 20);
        auto read = EditStore::decode(QByteArray::fromStdString(stored.dump()));
        ASSERT_TRUE(read);
        Opened opened(2.0, [&](Opened& o) {
            ASSERT_TRUE(QDir().mkpath(files::sidecarFolder(o.movie)));
            ASSERT_TRUE(files::writeAtomically(files::sidecarPath(o.movie, EditStore::suffix),
                                               QByteArray::fromStdString(stored.dump()))
                            .ok());
        });
        ASSERT_EQ(opened.model->document(), *read) << "the stored edit is the one that opened";
        ASSERT_FALSE(opened.model->unreadableEdit());

        const QString target = opened.dir.filePath("Clip Edited.mp4");
        auto result = opened.run(ExportOptions{}, target);
        ASSERT_TRUE(result && result->ok()) << result->error().message().toStdString();
        const double length = read->outputDuration();
        const auto report = probe::ffprobe(target);
        ASSERT_TRUE(report);
        EXPECT_NEAR(std::stod((*report)["format"]["duration"].get<std::string>()), length, 0.15);
        for (const double at : {0.1, 0.5, 0.9}) {
            const QImage frame = probe::frameAt(target, at * length);
            ASSERT_FALSE(frame.isNull()) << "no picture at " << at * length << " s";
            EXPECT_EQ(frame.width(), 320);
        }
        // The recording's tone peaks at half of full scale; the loudest level the voice slider
        // offers brings it to full scale at most, and a tone stays a tone: its mean level lies
        // well below its peak, where a clipped one would be a square wave at full scale.
        if (read->volume > 0) {
            const double peak = probe::maxVolumeDb(target), mean = probe::meanVolumeDb(target);
            EXPECT_LE(peak, 0.5);
            EXPECT_LT(mean, peak - 2) << "the sound is driven into clipping";
        }
    }
}

// A recording of sixteen hours at 60 frames a second with its sound, made by copying the packets
// of a real recorded second, opens in the editor; three seconds kept from near its end export
// to a movie of those three seconds, with their pictures and their sound.
TEST(EditorExport, ThreeSecondsKeptNearTheEndOfSixteenHoursExport) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Sixteen hours.mov"));
    const double seconds = 16 * 3600.0;
    ASSERT_TRUE(test::linkLongRecording(movie, seconds));

    EditorModel model(movie);
    ASSERT_TRUE(waitUntil([&] { return model.isLoaded() && !model.isWorking(); }));
    ASSERT_FALSE(model.sourceDamaged());
    ASSERT_NEAR(model.sourceDuration(), seconds, 1.0);

    const double from = seconds - 4.5, to = seconds - 1.5;
    EditDocument d = model.document();
    ASSERT_TRUE(d.split(from));
    ASSERT_TRUE(d.split(to));
    ASSERT_EQ(d.segments.size(), 3u);
    d.segments[0].removed = true;
    d.segments[2].removed = true;
    model.apply(d, "Delete Clip");
    ASSERT_NEAR(model.outputDuration(), 3.0, 0.01);

    const QString target = dir.filePath(QStringLiteral("Sixteen hours Edited.mp4"));
    std::optional<Status<ExportError>> result;
    model.exportEdit(ExportOptions{}, OutputSettings::Codec::h264, target, [&](Status<ExportError> s) { result = s; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->ok()) << result->error().message().toStdString();

    const auto report = probe::ffprobe(target);
    ASSERT_TRUE(report);
    EXPECT_NEAR(std::stod((*report)["format"]["duration"].get<std::string>()), 3.0, 0.15);
    const auto video = probe::streamsOf(*report, "video");
    const auto audio = probe::streamsOf(*report, "audio");
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_NEAR(std::stod(audio[0]["duration"].get<std::string>()), 3.0, 0.15);
    for (const double at : {0.2, 1.5, 2.8}) {
        const QImage frame = probe::frameAt(target, at);
        ASSERT_FALSE(frame.isNull()) << "no picture at " << at << " s";
        const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        EXPECT_NEAR(c.red(), 40, 12) << at;  // the recording's colour
        EXPECT_NEAR(c.green(), 90, 12) << at;
        EXPECT_NEAR(c.blue(), 160, 12) << at;
    }
}

}  // namespace
