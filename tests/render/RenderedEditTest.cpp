/*
 * Builds edits over small movies written to temporary folders and inspects the result without
 * playing it. Each test writes the movie and its sidecars first, then passes a document to
 * `render`, which takes either the movie's path or a recording opened beforehand. The checks read
 * the composition's tracks and pieces, the audio mix, the render size and the frame rate. Times
 * are compared on two scales: source time within the movie and output time after cuts and speed
 * changes.
 */
#include "render/RenderedEdit.h"

#include "MediaFixtures.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "support/EditSegments.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

using test::document;
using test::seg;

using test::t;

AudioSettings pcm(int channels) { return AudioSettings{AudioCodec::aac, 48000, channels, 96000}; }

// A recording folder with a movie of numbered frames and, on request, its sidecars.
struct Recording {
    // Must stay declared before `movie`, whose initializer uses it. The folder goes away with the
    // Recording, so an edit built over it can only be played or read from while the Recording is
    // in scope.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));

    void write(FixtureOptions o) { writeFixture(movie, o); }
    QString sidecar(const char* suffix) const { return files::sidecarPath(movie, suffix); }
    // An ASSERT in a helper leaves only the helper. Callers that must stop as well wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    void writeSidecarMovie(const char* suffix, FixtureOptions o) {
        ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(movie)));
        writeFixture(sidecar(suffix), o);
    }
    // Writes only the description of what was recorded. The flags create no movies, so a test that
    // sets them also calls writeSidecarMovie for the matching files.
    void writeSources(CaptureMode mode, bool screen, bool camera) {
        SourceInfo info;
        SourceInfo::Frame f;
        f.layout.mode = mode;
        info.frames = {f};
        info.hasScreen = screen;
        info.hasCamera = camera;
        ASSERT_TRUE(SourceStore::save(info, movie).ok());
    }
};

FixtureOptions small(double seconds, int fps = 10, std::vector<AudioSettings> audio = {}) {
    FixtureOptions o;
    o.width = 160;
    o.height = 120;
    o.fps = fps;
    o.seconds = seconds;
    o.keyFrameInterval = fps;
    o.audio = std::move(audio);
    return o;
}

// At 0.3 s it is shorter than the 1 s recordings it accompanies; the tests using it look at track
// ids and picture sizes, not at how long it lasts.
FixtureOptions sidecarMovie(int width, int height) {
    FixtureOptions o = small(0.3);
    o.width = width;
    o.height = height;
    o.fileType = MovieFileType::quickTime;
    o.crashSafe = false;
    return o;
}

// Ids come in the composition's own order, so comparing the lists checks the order of tracks as
// well as their presence.
std::vector<int> videoTrackIds(const RenderedEdit& edit) {
    std::vector<int> ids;
    for (const auto* track : edit.composition->tracks(MediaKind::video)) ids.push_back(track->trackId);
    return ids;
}

}  // namespace

// [0, 4] kept, [4, 6] removed, [6, 10] at 2x: six seconds of output, on every track alike, and
// each segment starts where the document's own time map puts it.
TEST(RenderedEdit, SegmentsOnTheOutputTimeline) {
    Recording rec;
    ASSERT_NO_FATAL_FAILURE(rec.write(small(10, 10, {pcm(1)})));
    const EditDocument doc = document({seg(0, 4), seg(4, 6, 1, true), seg(6, 10, 2)});
    auto gain = std::make_shared<GainBox>();
    auto edit = render(doc, rec.movie, gain, nullptr, {});
    ASSERT_TRUE(edit) << edit.error().detail.toStdString();
    const Composition& c = *edit->composition;
    // 4 s at normal speed plus (10 - 6) / 2 = 2 s at double speed make 6 s. One tick of the
    // timescale is allowed for rounding.
    EXPECT_NEAR(c.duration().seconds(), 6, 1.0 / Composition::timescale);
    EXPECT_EQ(videoTrackIds(*edit), std::vector<int>{EditTrack::recorded});
    ASSERT_EQ(c.tracks(MediaKind::sound).size(), 1u);
    for (const CompositionTrack& track : c.tracks()) {
        const CompositionPiece* p = track.piece(t(5));
        ASSERT_TRUE(p) << track.trackId;
        // Output 5 s is 1 s into the fast segment, which covers 2 s of source: 6 + 2 = 8.
        EXPECT_NEAR(p->sourceTime(t(5)).seconds(), 8, 1.0 / Composition::timescale) << track.trackId;
        EXPECT_NEAR(p->speed(), 2, 1e-9);
        // These are the source starts of the two kept segments. Source 6 s maps to output 4 s,
        // where one piece ends and the next begins; the lookup must return the later piece, as the
        // earlier one would give source 4 s.
        for (double s : {0.0, 6.0})
            EXPECT_NEAR(track.piece(t(doc.outputTime(s)))->sourceTime(t(doc.outputTime(s))).seconds(), s,
                        1.0 / Composition::timescale);
    }
    ASSERT_TRUE(edit->audioMix);
    ASSERT_EQ(edit->audioMix->inputs.size(), 1u);
    // Compares pointers: the mix has to hold the caller's own box, or later gain changes would not
    // reach it.
    EXPECT_EQ(edit->audioMix->inputs[0].gain, gain);
    EXPECT_EQ(edit->renderSize, (Size{160, 120}));
    // The movie has 10 frames a second, yet the edit runs at 30.
    EXPECT_EQ(edit->frameRate, 30);

    // With every segment removed the build still succeeds and gives an empty composition, so
    // callers can't take an error as the sign of an empty edit.
    auto none = render(document({seg(0, 4, 1, true), seg(4, 10, 1, true)}), rec.movie, nullptr, nullptr, {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->composition->duration(), MediaTime::zero());
    EXPECT_FALSE(none->audioMix) << "no gain box, no music, no clicks: no mix";

    // A segment reaching past the media adds what is there and still scales the whole length.
    auto past = render(document({seg(0, 12, 2)}), rec.movie, gain, nullptr, {});
    ASSERT_TRUE(past);
    // The movie holds 10 of the 12 s asked for, and 10 / 2 = 5. Stretching the footage to fill the
    // segment's 12 / 2 = 6 s would fail here.
    EXPECT_NEAR(past->composition->duration().seconds(), 5, 0.01);
}

TEST(RenderedEdit, RefusesSpeedsThatCannotPlay) {
    Recording rec;
    ASSERT_NO_FATAL_FAILURE(rec.write(small(2)));
    // The bad speed sits in the second segment, so a valid first one must not let the build
    // through. NaN needs its own case because every ordered comparison with it is false: a check
    // such as `speed <= 0` would miss it.
    for (double speed : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto edit = render(document({seg(0, 1), seg(1, 2, speed)}), rec.movie, nullptr, nullptr, {});
        ASSERT_FALSE(edit) << speed;
        EXPECT_EQ(edit.error().code, MediaError::Code::invalidSettings);
    }
    auto missing = render(document({seg(0, 1)}), rec.dir.filePath(QStringLiteral("gone.mp4")), nullptr, nullptr, {});
    EXPECT_FALSE(missing);
}

TEST(RenderedEdit, FrameRateFollowsTheRecording) {
    struct Case {
        int fps;
        // The edit runs at 30 or 60, and the switch falls somewhere above 45 and at or below 50.
        // So 45 goes down to 30 while 50 goes up to 60.
        float rate;
    } cases[] = {{30, 30}, {45, 30}, {50, 60}, {60, 60}};
    for (const auto& c : cases) {
        Recording rec;
        ASSERT_NO_FATAL_FAILURE(rec.write(small(0.4, c.fps)));
        auto edit = render(document({seg(0, 0.4)}), rec.movie, nullptr, nullptr, {});
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->frameRate, c.rate) << c.fps;
    }
}

// Which separately recorded movies join the composition, and the size a desktop edit renders at.
TEST(RenderedEdit, SidecarTracksAndRenderSize) {
    struct Case {
        const char* what;
        std::optional<CaptureMode> mode;  // none: no sources at all (a camera recording)
        bool screen, camera, fullscreen;
        std::vector<int> tracks;
        Size renderSize;
    } cases[] = {
        {"dual without fullscreen stretches", CaptureMode::dual, true, true, false, {1}, {160, 120}},
        {"dual with a fullscreen stretch", CaptureMode::dual, true, true, true, {1, 101, 102}, {160, 120}},
        {"desktop without fullscreen stretches", CaptureMode::desktop, true, false, false, {1, 101}, {1728, 1080}},
        {"camera recording", std::nullopt, false, false, true, {1}, {160, 120}},
    };
    for (const auto& c : cases) {
        Recording rec;
        ASSERT_NO_FATAL_FAILURE(rec.write(small(1)));
        // Without a mode no sources are written at all. The camera recording case also asks for a
        // fullscreen stretch, which must add no track when there is no separate movie to show.
        if (c.mode) {
            if (c.screen) {
                ASSERT_NO_FATAL_FAILURE(rec.writeSidecarMovie(".screen.mov", sidecarMovie(2880, 1800)));
            }
            if (c.camera) {
                ASSERT_NO_FATAL_FAILURE(rec.writeSidecarMovie(".camera.mov", sidecarMovie(160, 120)));
            }
            ASSERT_NO_FATAL_FAILURE(rec.writeSources(*c.mode, c.screen, c.camera));
        }
        EditDocument doc = document({seg(0, 1)});
        // A default region is enough: the case depends on a stretch being present, not on its
        // times.
        if (c.fullscreen) doc.fullscreens = std::vector<LayoutRegion>{LayoutRegion{}};
        auto edit = render(doc, rec.movie, nullptr, nullptr, {});
        ASSERT_TRUE(edit) << c.what << ": " << edit.error().detail.toStdString();
        EXPECT_EQ(videoTrackIds(*edit), c.tracks) << c.what;
        // The desktop case takes its size from the 2880 x 1800 screen movie, brought down to a
        // height of 1080: 1080 / 1800 = 0.6 and 2880 * 0.6 = 1728. The other cases keep the
        // recorded movie's 160 x 120.
        EXPECT_EQ(edit->renderSize, c.renderSize) << c.what;
    }
}

// The isolated voice replaces the microphone only; the computer's sound stays. A voice file that
// cannot be read leaves the microphone in place and the build still succeeds.
TEST(RenderedEdit, VoiceReplacesTheMicrophoneOnly) {
    Recording rec;
    // Track order matters: the first sound track stands for the microphone and the second for the
    // computer's sound.
    ASSERT_NO_FATAL_FAILURE(rec.write(small(1, 10, {pcm(1), pcm(2)})));
    EditDocument doc = document({seg(0, 1)});
    doc.voiceIsolation = true;
    const QString voice = rec.sidecar(".voice.m4a");
    {
        FixtureOptions o = small(1, 10, {pcm(1)});
        o.video = false;
        ASSERT_NO_FATAL_FAILURE(rec.writeSidecarMovie(".voice.m4a", o));
    }
    auto sources = [&](const RenderedEdit& e) {
        std::vector<QString> paths;
        for (const auto* track : e.composition->tracks(MediaKind::sound)) paths.push_back(track->source.path);
        return paths;
    };
    auto on = render(doc, rec.movie, nullptr, nullptr, {});
    ASSERT_TRUE(on);
    // The voice file comes first, in the microphone's place, and the one remaining movie track is
    // the computer's sound.
    EXPECT_EQ(sources(*on), (std::vector<QString>{voice, rec.movie}));

    doc.voiceIsolation = false;
    auto off = render(doc, rec.movie, nullptr, nullptr, {});
    ASSERT_TRUE(off);
    EXPECT_EQ(sources(*off), (std::vector<QString>{rec.movie, rec.movie}));

    doc.voiceIsolation = true;
    QFile damaged(voice);
    // Truncating keeps the file in place with unreadable content, which is a different case from a
    // missing file.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a sound file");
    // Closing flushes the buffered text, so the build below reads the damaged content.
    damaged.close();
    auto unreadable = render(doc, rec.movie, nullptr, nullptr, {});
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(sources(*unreadable), (std::vector<QString>{rec.movie, rec.movie}));
}

TEST(RenderedEdit, ClicksPlacedOnlyInKeptFootage) {
    Recording rec;
    ASSERT_NO_FATAL_FAILURE(rec.write(small(10)));
    // Reads the piece starts of the last sound track. The movie is written without sound, so a
    // sound track here can only come from the clicks; the empty check guards `back()`.
    auto clickTimes = [](const RenderedEdit& e) {
        std::vector<double> times;
        const auto sounds = e.composition->tracks(MediaKind::sound);
        if (sounds.empty()) return times;
        for (const auto& p : sounds.back()->pieces) times.push_back(p.output.start.seconds());
        return times;
    };
    struct Case {
        const char* what;
        EditDocument doc;
        std::vector<double> clicks;
        std::vector<double> placed;
    } cases[] = {
        {"one still sounding is dropped", document({seg(0, 10)}), {1.0, 1.02, 3.0}, {1.0, 3.0}},
        {"any order", document({seg(0, 10)}), {3.0, 1.02, 1.0}, {1.0, 3.0}},
        {"mapped to output time", document({seg(0, 4), seg(4, 6, 1, true), seg(6, 10, 2)}), {2, 8}, {2, 5}},
        {"removed, at the end, past the end", document({seg(0, 4), seg(4, 6, 1, true), seg(6, 10)}), {5, 10, 9.97, 11}, {}},
    };
    for (const auto& c : cases) {
        // Source 8 s becomes 4 + (8 - 6) / 2 = 5 s of output. In the unsorted case 1.02 is listed
        // before 1.0 but is still the one dropped, so clicks are judged in time order, not list
        // order. The click at 9.97 has 0.03 s left before the end and is not placed either.
        auto edit = render(c.doc, rec.movie, nullptr, nullptr, c.clicks);
        ASSERT_TRUE(edit) << c.what;
        EXPECT_EQ(clickTimes(*edit), c.placed) << c.what;
        // When no click is placed there must be no empty track and no mix left behind.
        if (c.placed.empty()) {
            EXPECT_TRUE(edit->composition->tracks(MediaKind::sound).empty()) << c.what;
            EXPECT_FALSE(edit->audioMix) << c.what;
        } else {
            ASSERT_TRUE(edit->audioMix) << c.what;
            EXPECT_FLOAT_EQ(edit->audioMix->inputs.back().volume(t(4)), 0.8f) << c.what;
        }
    }
}

// What a recording is found with when it is opened, read once, and a build over it that equals a
// build that reads the files itself.
TEST(OpenedRecording, FactsReadOnceAndABuildOverThemEqualsOneByPath) {
    struct Case {
        const char* what;
        int width, height, fps;
        std::optional<CaptureMode> mode;  // sources written with this mode
        bool screen, camera;              // separate movies named and written
        bool landscape;
        int recordedFPS;
        // Stays 0 for the desktop case although a screen movie exists; that case is checked
        // through screenSize() instead.
        std::size_t sourceSizes;
        bool desktop;
    };
    const Case cases[] = {
        {"landscape, no sidecars", 160, 120, 10, std::nullopt, false, false, true, 30, 0, false},
        {"portrait at 60 fps", 120, 160, 60, std::nullopt, false, false, false, 60, 0, false},
        {"dual with both movies", 120, 160, 10, CaptureMode::dual, true, true, false, 30, 2, false},
        {"desktop with its screen", 160, 120, 10, CaptureMode::desktop, true, false, true, 30, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording r;
        FixtureOptions o = small(1.0, c.fps);
        o.width = c.width;
        o.height = c.height;
        r.write(o);
        if (c.mode) r.writeSources(*c.mode, c.screen, c.camera);
        if (c.screen) r.writeSidecarMovie(".screen.mov", sidecarMovie(320, 200));
        if (c.camera) r.writeSidecarMovie(".camera.mov", sidecarMovie(200, 150));

        // Has to follow the writes above, because the facts are taken from the files at this
        // moment.
        const OpenedRecording opened = OpenedRecording::read(r.movie);
        ASSERT_TRUE(opened.duration());
        EXPECT_NEAR(*opened.duration(), 1.0, 0.05);
        EXPECT_EQ(opened.isLandscape(), c.landscape);
        EXPECT_EQ(opened.recordedFPS(), c.recordedFPS);
        EXPECT_EQ(opened.sourceSizes.size(), c.sourceSizes);
        if (c.sourceSizes) {
            // The two sidecars differ in size from each other and from the movie, so a size taken
            // from the wrong file would show.
            EXPECT_EQ(opened.sourceSizes.at(FullscreenTarget::screen), (Size{320, 200}));
            EXPECT_EQ(opened.sourceSizes.at(FullscreenTarget::camera), (Size{200, 150}));
        }
        EXPECT_EQ(opened.isDesktop(), c.desktop);
        EXPECT_EQ(opened.screenSize().has_value(), c.desktop);

        // Gives 0.4 + 0.6 / 2 = 0.7 s of output, so the two builds are compared with a speed
        // change in play.
        const EditDocument d = document({seg(0, 0.4), seg(0.4, 1.0, 2.0)});
        auto byPath = render(d, r.movie, nullptr, nullptr, {});
        auto overOpened = render(d, opened, nullptr, nullptr, {});
        ASSERT_TRUE(byPath);
        ASSERT_TRUE(overOpened);
        EXPECT_EQ(videoTrackIds(*overOpened), videoTrackIds(*byPath));
        // Compared without a tolerance: both builds should follow the same steps and round alike.
        EXPECT_EQ(overOpened->composition->duration(), byPath->composition->duration());
        EXPECT_EQ(overOpened->renderSize, byPath->renderSize);
    }
    // Opening a missing movie reports nothing by itself. The duration is empty, and the error
    // appears once a build is tried.
    const OpenedRecording missing = OpenedRecording::read(QStringLiteral("/nonexistent/Clip.mp4"));
    EXPECT_FALSE(missing.duration());
    EXPECT_FALSE(render(EditDocument(1.0), missing, nullptr, nullptr, {})) << "the movie's error, not a build";
}
