/*
 * Checks how a recording's sources are looked up by time and how they are stored beside the movie.
 * The store cases write into a fresh temporary recording, then read back through load or as raw
 * JSON text. Apart from the missing-file check, a sidecar has to be written before load can
 * succeed.
 */
#include "document/SourceInfo.h"

#include "TempRecording.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {
// Two frames share time 5, so a lookup there has to choose between them.
SourceInfo desktopSources() {
    SourceInfo info;
    Layout desktop;
    desktop.mode = CaptureMode::desktop;
    info.frames.push_back({0, desktop, Rect{0, 0, 0.5, 0.25}});
    Layout moved = desktop;
    moved.split = 0.4;
    info.frames.push_back({5, moved, std::nullopt});
    info.frames.push_back({5, desktop, std::nullopt});
    CameraLook look;
    look.contrast = 0.2;
    info.look = look;
    info.hasScreen = true;
    info.hasCamera = true;
    return info;
}
}  // namespace

// The frame in force is the last one whose time is not after t: at 5 that is the later of the two
// equal entries, index 2. Times before the first frame, and NaN, fall back to frame 0.
TEST(SourceInfo, FrameInForce) {
    const SourceInfo info = desktopSources();
    struct Case {
        double t;
        std::size_t index;
    } cases[] = {{4.99, 0}, {5, 2}, {-1, 0}, {100, 2}, {std::nan(""), 0}};
    for (auto c : cases) EXPECT_EQ(info.frame(c.t), &info.frames[c.index]) << c.t;
    EXPECT_EQ(SourceInfo{}.frame(1), nullptr);
}

TEST(SourceInfo, ScreenSizeFromTheFirstContent) {
    SourceInfo info = desktopSources();
    // The first frame's content scales the given size: 3024 × 0.5 = 1512 and 1964 × 0.25 = 491.
    EXPECT_EQ(info.screenSize({3024, 1964}), (Size{1512, 491}));
    // A width share of 0.005 would leave about 15 of 3024 pixels, so the full size comes back
    // instead.
    info.frames[0].content = Rect{0, 0, 0.005, 0.5};
    EXPECT_EQ(info.screenSize({3024, 1964}), (Size{3024, 1964}));
    info.frames[0].content.reset();
    info.frames[1].content = Rect{0, 0, 0.5, 0.5};
    EXPECT_EQ(info.screenSize({3024, 1964}), (Size{3024, 1964}));
    EXPECT_EQ(SourceInfo{}.screenSize({10, 20}), (Size{10, 20}));
}

TEST(SourceStore, RoundTripsAndChecksTheSourceMovies) {
    TempRecording rec;
    const SourceInfo info = desktopSources();
    ASSERT_TRUE(SourceStore::save(info, rec.movie));  // makes the ".edits" folder
    // The saved flags are true, but load also wants the matching movie on disk before it reports a
    // source.
    auto noMovies = SourceStore::load(rec.movie);
    ASSERT_TRUE(noMovies);
    EXPECT_FALSE(noMovies->hasScreen);
    EXPECT_FALSE(noMovies->hasCamera);
    EXPECT_EQ(noMovies->frames, info.frames);
    EXPECT_EQ(noMovies->look, info.look);

    rec.writeSidecar(".screen.mov", "x");
    rec.writeSidecar(".camera.mov", "x");
    EXPECT_EQ(*SourceStore::load(rec.movie), info);
    SourceInfo withoutCamera = info;
    withoutCamera.hasCamera = false;  // a movie on disk does not turn a false flag true
    ASSERT_TRUE(SourceStore::save(withoutCamera, rec.movie));
    EXPECT_EQ(*SourceStore::load(rec.movie), withoutCamera);
}

TEST(SourceStore, OptionalValuesAreLeftOut) {
    TempRecording rec;
    SourceInfo info;
    info.frames.push_back({0, Layout{}, std::nullopt});
    ASSERT_TRUE(SourceStore::save(info, rec.movie));
    const QByteArray text = rec.readSidecar(".sources.json");
    EXPECT_FALSE(text.contains("\"look\""));
    EXPECT_FALSE(text.contains("\"content\""));
    EXPECT_FALSE(text.contains("\"pointerInPicture\""));
    // Comparing the raw text pins the key order and the spelling of a whole time as 0.0.
    EXPECT_TRUE(text.startsWith(R"({"frames":[{"time":0.0,"layout":{)"));
    EXPECT_EQ(*SourceStore::load(rec.movie), info);
}

TEST(SourceStore, KeepsThatTheDesktopDrewThePointerIntoThePictures) {
    TempRecording rec;
    SourceInfo info = desktopSources();
    info.pointerInPicture = true;
    ASSERT_TRUE(SourceStore::save(info, rec.movie));
    EXPECT_TRUE(rec.readSidecar(".sources.json").contains("\"pointerInPicture\":true"));
    auto loaded = SourceStore::load(rec.movie);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->pointerInPicture);
}

TEST(SourceStore, EmptyMissingAndDamagedFilesDoNotLoad) {
    TempRecording rec;
    EXPECT_EQ(SourceStore::load(rec.movie).error().code, DocumentError::Code::cannotRead);
    struct Case {
        const char* text;
    } cases[] = {
        {R"({"frames":[],"hasScreen":true,"hasCamera":true})"},
        {R"({"frames":[{"time":0,"layout":{}}],"hasScreen":true})"},
        {R"({"frames":[{"layout":{}}],"hasScreen":true,"hasCamera":true})"},
        {R"({"frames":[{"time":0,"layout":{"mode":"theatre"}}],"hasScreen":true,"hasCamera":true})"},
        {R"({"frames":[{"time":0,"layout":{},"content":[1,2]}],"hasScreen":true,"hasCamera":true})"},
        {"\x01\x02"},
    };
    // Refused in turn: an empty frame list, a missing camera flag, a frame without a time, an
    // unknown mode, a rectangle of two numbers, and bytes that are not JSON.
    for (const auto& c : cases) {
        rec.writeSidecar(".sources.json", c.text);
        auto r = SourceStore::load(rec.movie);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().code, DocumentError::Code::cannotDecode) << c.text;
    }
    // Null counts as absent for content and look, an unknown key is skipped, and an empty layout
    // takes the defaults.
    rec.writeSidecar(".sources.json", R"({"frames":[{"time":0,"layout":{},"content":null,"x":1}],"look":null,)"
                                      R"("hasScreen":false,"hasCamera":false})");
    auto lenient = SourceStore::load(rec.movie);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->frames[0].layout, Layout{});
    EXPECT_FALSE(lenient->look);
}

TEST(SourceStore, SidecarsInTheirFixedOrder) {
    TempRecording rec;
    EXPECT_TRUE(SourceStore::sidecars(rec.movie).isEmpty());
    rec.writeSidecar(".voice.m4a", "x");
    rec.writeSidecar(".sources.json", "{}");
    rec.writeSidecar(".json", "{}");
    rec.writeSidecar(".cursor.json", "{}");
    // The voice file was written first yet is listed second, and the .json and .cursor.json files
    // are left out.
    EXPECT_EQ(SourceStore::sidecars(rec.movie), (QStringList{rec.sidecar(".sources.json"), rec.sidecar(".voice.m4a")}));
}
