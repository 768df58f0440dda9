/*
 * Checks the holder through which a writing thread passes look settings to threads that read them.
 * One group of tests fixes the starting values and ties the divider's to those a fresh document
 * gives. The rest cover sharing: a list read earlier must outlive later writes, and reads racing
 * with writes must not mix two values.
 */
#include "document/EditDocument.h"
#include "render/LookBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessary;

TEST(LookBox, StartsNeutral) {
    LookBox box;
    EXPECT_TRUE(box.value().isNeutral());
    EXPECT_FALSE(box.dividerValue()->isActive());
    EXPECT_EQ(*box.dividerValue(), EditDocument().dividerSettings());
    EXPECT_TRUE(box.zoomsValue()->empty());
    EXPECT_TRUE(box.showsZoomValue());
    EXPECT_EQ(box.cursorValue(), CursorSettings{});
    EXPECT_EQ(box.cursorValue().size, 1.5);
    EXPECT_TRUE(box.layoutsValue()->empty());
    EXPECT_TRUE(box.scenesValue()->empty());
    EXPECT_TRUE(box.transitionsValue()->empty());
    // Negating each value turns it into a bool, so values of different types fit in one list.
    for (bool none : {!box.captionsValue(), !box.desktopValue(), !box.privacyValue(), !box.faceValue(), !box.voiceValue()})
        EXPECT_TRUE(none);
}

TEST(LookBox, DividerDefaultsOfTheDocument) {
    EditDocument d;
    const DividerSettings def = d.dividerSettings();
    EXPECT_EQ(def.style, DividerStyle::none);
    EXPECT_EQ(def.lineThickness, 6);
    EXPECT_EQ(def.shadowSize, 0.5);
    EXPECT_FALSE(def.shadowOpacity);
    EXPECT_TRUE(def.labelText.empty());
    EXPECT_EQ(def.labelColor, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(def.labelBackground, (RGBA{0, 0, 0, 0.85}));
    // The defaults checked above all get other values here, so a field left at its default would
    // show in the comparison.
    d.divider = DividerSettings{DividerStyle::label, {1, 0, 0, 1}, 3, 0.2, 0.4, "Hi", {0, 0, 0, 1}, {1, 1, 1, 1}};
    EXPECT_EQ(d.dividerSettings(), *d.divider);
}

// A reader holds a snapshot that a later write never changes, and reading twice shares one
// list instead of copying it.
TEST(LookBox, SnapshotsAreSharedAndImmutable) {
    LookBox box;
    ZoomRegion zoom;
    zoom.start = 1;
    zoom.end = 2;
    box.setZoomsValue({zoom});
    const auto first = box.zoomsValue();
    EXPECT_EQ(first.get(), box.zoomsValue().get());
    box.setShowsZoomValue(false);
    EXPECT_FALSE(box.showsZoomValue());
    EXPECT_EQ(box.zoomsValue()->size(), 1u) << "the list stays while zooms are hidden";
    // The write has to put a new list in place rather than clear the old one, because `first`
    // still points at that one.
    box.setZoomsValue({});
    EXPECT_EQ(first->size(), 1u);
    EXPECT_TRUE(box.zoomsValue()->empty());
    box.setVoiceValue(VoiceActivity{{{0, 1}}});
    ASSERT_TRUE(box.voiceValue());
    EXPECT_EQ(box.voiceValue()->visibility(0.5), 1);
    box.setVoiceValue(std::nullopt);
    EXPECT_FALSE(box.voiceValue());
}

// Readers on several threads while the main thread writes: every read sees one whole value.
TEST(LookBox, ConcurrentReadsSeeWholeValues) {
    LookBox box;
    std::atomic<bool> stop{false};
    // Readers only count mismatches; the one assertion runs on the main thread after they have
    // ended.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto zooms = box.zoomsValue();
                for (const auto& z : *zooms)
                    if (z.end != z.start + 1) ++torn;
                const CameraLook look = box.value();
                // A reader can get here before the first write, so the neutral look must also have
                // equal brightness and contrast.
                if (look.brightness != look.contrast) ++torn;
            }
        });
    for (int i = 0; i < 2000; ++i) {
        // Sizes cycle from 0 to 6, so lists of changing length replace each other under the
        // readers.
        std::vector<ZoomRegion> zooms(std::size_t(i % 7));
        for (auto& z : zooms) {
            z.start = i;
            z.end = i + 1;
        }
        box.setZoomsValue(std::move(zooms));
        CameraLook look;
        look.brightness = look.contrast = (i % 10) / 10.0;
        box.setValue(look);
    }
    // Must come before the joins, or the readers would loop forever.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}
