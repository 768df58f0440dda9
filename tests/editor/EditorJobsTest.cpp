#include "EditorFixture.h"

#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "effects/AnalysisFixtures.h"
#include "effects/VoiceIsolation.h"
#include "support/HeldPool.h"
#include "support/MessageWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <atomic>
#include <future>

using namespace tessary;
using namespace tessary::editortest;
using tessary::test::HeldPool;

namespace {

DesktopStyle hiding(bool sensitive, bool faces = false) {
    DesktopStyle style;
    style.hideSensitive = sensitive;
    style.faceTracking = faces;
    return style;
}

// Starts counting the job starts of a progress field: each change from none to 0.
template <class Getter>
std::shared_ptr<int> countStarts(EditorModel& model, void (EditorModel::*changed)(), Getter getter) {
    auto starts = std::make_shared<int>(0);
    auto last = std::make_shared<std::optional<double>>((model.*getter)());
    QObject::connect(&model, changed, &model, [&model, starts, last, getter] {
        const auto now = (model.*getter)();
        if (!*last && now) ++*starts;
        *last = now;
    });
    return starts;
}

bool isStoppedRead(QtMsgType, const QString& message) { return message.startsWith(QStringLiteral("a read was stopped")); }
using StoppedReads = tessary::test::MessageWatch<isStoppedRead>;

}  // namespace

TEST(EditorStills, TheSilenceThresholdSitsAboveTheQuietPeaks) {
    struct Case {
        const char* name;
        QList<float> peaks;
        float threshold;
    };
    const Case cases[] = {
        {"spread", {0, 0.01f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, 0.0835f},
        {"silence", QList<float>(50, 0.0f), 0.04f},
        {"one peak", {0.3f}, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(StillsAndWaveforms::silenceThreshold(c.peaks), c.threshold, 1e-6);
    }
}

TEST(EditorStills, OpeningReadsTheCameraStillTheWaveformAndTheSourceSizes) {
    DesktopRecording r(1.0);
    Editor e(r);
    ASSERT_TRUE(e->isDesktop());
    EXPECT_TRUE(waitUntil([&] { return !e->waveform().isEmpty() && !e->lookPicture().isNull() && !e->sourceSizes().empty(); }));
    // A desktop recording's camera is its camera movie, never scaled up.
    EXPECT_EQ(e->lookPicture().size(), QSize(200, 150));
    // The fixture's tone is loud throughout: the threshold sits near its level, the camera shows.
    EXPECT_GT(e->media().soundThreshold(), 0.04f);
    ASSERT_TRUE(e->lookBox()->voiceValue());
    EXPECT_FALSE(e->lookBox()->voiceValue()->spans.empty());
    EXPECT_EQ(e->sourceSizes().at(FullscreenTarget::screen), (Size{320, 200}));
    EXPECT_EQ(e->sourceSizes().at(FullscreenTarget::camera), (Size{200, 150}));

    std::optional<QImage> frame;
    e->cameraFrame([&](QImage image) { frame = std::move(image); });
    ASSERT_TRUE(waitUntil([&] { return frame.has_value(); }, 10000));
    EXPECT_EQ(frame->size(), QSize(200, 150));
}

TEST(EditorJobs, ThePrivacyAndFaceScansRunOnceSaveAndAreWaitedFor) {
    DesktopRecording r(1.2);
    Editor e(r);
    ASSERT_TRUE(e->isDesktop());
    EXPECT_FALSE(e->isPrivacyScanning());  // the recorded style hides nothing
    auto privacyStarts = countStarts(*e, &EditorModel::privacyScanChanged, &EditorModel::privacyScan);
    auto faceStarts = countStarts(*e, &EditorModel::faceScanChanged, &EditorModel::faceScan);

    e->setDesktop(hiding(true, true), false);
    EXPECT_TRUE(e->isPrivacyScanning());
    EXPECT_TRUE(e->jobs().isFaceScanning());
    e->ensurePrivacyScan();
    e->ensureFaceScan();
    bool ended = false;
    e->whenJobsEnd(true, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 120000));
    EXPECT_FALSE(e->isPrivacyScanning());
    EXPECT_FALSE(e->jobs().isFaceScanning());
    EXPECT_FALSE(e->privacyScan());
    EXPECT_EQ(*privacyStarts, 1);
    EXPECT_EQ(*faceStarts, 1);
    EXPECT_FALSE(e->privacyScanError());

    // A 1.2 s screen movie is sampled at 0, 0.5 and 1.0 s; the track is saved and drawn.
    auto saved = PrivacyStore::load(r.movie);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->step, 0.5);
    std::vector<double> times;
    for (const auto& f : saved->frames) times.push_back(f.time);
    EXPECT_EQ(times, (std::vector<double>{0, 0.5, 1.0}));
    EXPECT_TRUE(e->lookBox()->privacyValue());
    EXPECT_TRUE(FaceTrackStore::load(r.movie));
    EXPECT_TRUE(e->lookBox()->faceValue());

    // Loaded results are never scanned again.
    e->ensurePrivacyScan();
    EXPECT_FALSE(e->isPrivacyScanning());
}

TEST(EditorJobs, OnlyDesktopRecordingsWhoseStyleAsksAreScannedAndASidecarIsRead) {
    {
        Recording plain(1);
        Editor e(plain);
        e->setDesktop(hiding(true, true), false);
        EXPECT_FALSE(e->isPrivacyScanning());
        EXPECT_FALSE(e->jobs().isFaceScanning());
    }
    {
        DesktopRecording r(1.0, true, hiding(true));
        PrivacyTrack stored;
        stored.step = 0.5;
        stored.frames = {{0.0, {}}};
        ASSERT_TRUE(PrivacyStore::save(stored, r.movie).ok());
        Editor e(r);
        EXPECT_FALSE(e->isPrivacyScanning());
        ASSERT_TRUE(e->lookBox()->privacyValue());
        EXPECT_EQ(*e->lookBox()->privacyValue(), stored);
    }
}

TEST(EditorJobs, AScanClosedMidwayOrThatFailsSavesNothing) {
    {
        DesktopRecording r(20, false);
        Editor e(r);
        e->setDesktop(hiding(true), false);
        ASSERT_TRUE(e->isPrivacyScanning());
        e->close();
        ASSERT_TRUE(waitUntil([&] { return !e->isPrivacyScanning(); }, 60000));
        settle();
        EXPECT_FALSE(QFile::exists(r.sidecar(".privacy.json")));
        EXPECT_FALSE(e->lookBox()->privacyValue());
        EXPECT_FALSE(e->privacyScanError());  // closing is no failure
    }
    {
        // A screen movie that is no movie: the failure is reported for the page and the export.
        DesktopRecording r(1, false);
        QFile screen(r.sidecar(".screen.mov"));
        ASSERT_TRUE(screen.open(QIODevice::WriteOnly | QIODevice::Truncate));
        screen.write("not a movie");
        screen.close();
        Editor e(r);
        e->setDesktop(hiding(true), false);
        bool ended = false;
        e->whenJobsEnd(true, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }, 30000));
        EXPECT_TRUE(e->privacyScanError());
        EXPECT_FALSE(QFile::exists(r.sidecar(".privacy.json")));
        EXPECT_FALSE(e->lookBox()->privacyValue());
    }
}

TEST(EditorJobs, VoiceIsolationWritesTheCleanVoiceAndTheEditHearsIt) {
    Recording r(2);
    Editor e(r);
    ASSERT_TRUE(e->hasVoice());
    if (!VoiceIsolation::isAvailable()) GTEST_SKIP() << "this FFmpeg lacks the isolation filters";
    EditDocument on = e->document();
    on.voiceIsolation = true;
    e->apply(on, QStringLiteral("Isolate Voice"));
    EXPECT_TRUE(e->isIsolatingVoice());
    EXPECT_TRUE(e->jobs().voiceIsolationProgress());
    bool ended = false;
    e->whenJobsEnd(false, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
    EXPECT_FALSE(e->jobs().voiceIsolationError());
    EXPECT_FALSE(e->jobs().voiceIsolationProgress());
    EXPECT_TRUE(VoiceIsolation::isReady(r.movie));
    EXPECT_EQ(EditPlayback::heardPath(e->document(), r.movie), VoiceIsolation::sidecarPath(r.movie));
}

TEST(EditorJobs, ATranscriptFillsTheCaptionsInOneStepKeepingTheirStyle) {
    Recording r(0, false);
    tessary::fixtures::MovieSpec spec;
    spec.sound = tessary::fixtures::speak(QStringLiteral("Please send the report to the team before Friday."), 0.5);
    ASSERT_FALSE(spec.sound.empty());
    spec.seconds = double(spec.sound.size()) / 48000 + 0.5;
    spec.sound.resize(std::size_t(spec.seconds * 48000), 0.0f);
    spec.width = 160;
    spec.height = 120;
    tessary::fixtures::writeMovie(r.movie, spec);
    Editor e(r);

    Captions styled;
    styled.style.preset = CaptionPreset::neon;
    styled.enabled = false;
    e->setCaptions(styled, false);
    const int steps = e.undo.count();

    e->generateTranscript(QStringLiteral("en-US"));
    ASSERT_TRUE(e->transcribing());
    e->generateTranscript(QStringLiteral("en-US"));  // one runs already: nothing
    ASSERT_TRUE(waitUntil([&] { return !e->transcribing(); }, 120000));
    ASSERT_FALSE(e->transcriptError()) << e->transcriptError()->toStdString();
    const auto captions = e->document().captions;
    ASSERT_TRUE(captions);
    EXPECT_FALSE(captions->words.empty());
    EXPECT_EQ(captions->language, "en-US");
    EXPECT_EQ(captions->style.preset, CaptionPreset::neon);
    EXPECT_TRUE(captions->enabled);
    EXPECT_EQ(e.undo.count(), steps + 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Generate Transcript"));
    e.undo.undo();
    EXPECT_EQ(e->document().captions, styled);
}

TEST(EditorJobs, AStoppedTranscriptWritesNothingOverTheRunAfterIt) {
    Recording r(0, false);
    tessary::fixtures::MovieSpec spec;
    spec.sound = tessary::fixtures::speak(QStringLiteral("Meet me at the station at noon."), 0.3);
    ASSERT_FALSE(spec.sound.empty());
    spec.seconds = double(spec.sound.size()) / 48000 + 0.3;
    spec.sound.resize(std::size_t(spec.seconds * 48000), 0.0f);
    spec.width = 160;
    spec.height = 120;
    tessary::fixtures::writeMovie(r.movie, spec);
    Editor e(r);

    // Every time the status goes away: whether captions are there just after (a run that ends
    // commits them in the same step; a status cleared while the run still works leaves none).
    std::vector<bool> cleared;
    QObject::connect(&*e, &EditorModel::transcribingChanged, &*e, [&] {
        if (e->transcribing()) return;
        QMetaObject::invokeMethod(
            &*e, [&] { cleared.push_back(e->document().captions.has_value()); }, Qt::QueuedConnection);
    });

    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"cancelled", [&] { e->cancelTranscript(); }},
        // A view may clear the status without cancelling; the next run still wins.
        {"status cleared", [&] { e->jobs().setTranscribing(std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->setCaptions(std::nullopt, false);
        e.undo.clear();
        cleared.clear();
        e->generateTranscript(QStringLiteral("en-US"));
        c.stop();
        EXPECT_FALSE(e->transcribing());
        e->generateTranscript(QStringLiteral("en-US"));
        ASSERT_TRUE(e->transcribing()) << "the newer run started";
        ASSERT_TRUE(waitUntil([&] { return e->document().captions.has_value(); }, 120000));
        settle(200);  // any late landing of the stopped run
        // The stop itself cleared the status once; the stopped run's ending cleared nothing
        // while the newer run was still working: the status went only when the words came.
        ASSERT_EQ(cleared.size(), 2u);
        EXPECT_FALSE(cleared[0]);
        EXPECT_TRUE(cleared[1]) << "the newer run's status was cleared while it still worked";
        EXPECT_FALSE(e->transcribing());
        EXPECT_FALSE(e->transcriptError());
        EXPECT_EQ(e.undo.count(), 1) << "only the newer run commits";
    }
}

// An editor closed while its background work has a movie still to read (a slow or damaged
// movie holds a read for long) stops those reads where they stand instead of waiting for them:
// each kind of work, the jobs' and the views', fails its read as stopped.
TEST(EditorJobs, ClosingStopsTheMovieReadsOfTheBackgroundWork) {
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> start;
        const char* reads;  // the sidecar read, or the recording's movie
    };
    const Case cases[] = {
        {"camera still", [](EditorModel& e) { e.media().loadCameraStill(); }, ".camera.mov"},
        {"camera frame", [](EditorModel& e) { e.cameraFrame([](QImage) {}); }, ".camera.mov"},
        {"voice waveform", [](EditorModel& e) { e.media().loadWaveform(e.moviePath(), e.lookBox()); }, nullptr},
        {"privacy scan", [](EditorModel& e) { e.setDesktop(hiding(true), false); }, ".screen.mov"},
        {"face scan", [](EditorModel& e) { e.setDesktop(hiding(false, true), false); }, ".camera.mov"},
        {"voice isolation",
         [](EditorModel& e) {
             EditDocument on = e.document();
             on.voiceIsolation = true;
             e.apply(on, QStringLiteral("Isolate Voice"));
         },
         nullptr},
        {"transcript", [](EditorModel& e) { e.generateTranscript(QStringLiteral("en-US")); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QLatin1String(c.name) == QLatin1String("voice isolation") && !VoiceIsolation::isAvailable()) continue;
        DesktopRecording r(1.0);  // each its own: the edit saved on closing starts jobs on opening
        Editor e(r);
        StoppedReads stopped;
        {
            HeldPool held(e->jobs().pool().threads);
            c.start(*e);
            e->close();
        }
        e.model.reset();  // waits for the work on the pool, which reads nothing more
        const QString reads = c.reads ? r.sidecar(c.reads) : r.movie;
        EXPECT_TRUE(stopped.text().contains(QStringLiteral("\"%1\"").arg(reads)))
            << "stopped: " << stopped.text().toStdString();
    }
}
