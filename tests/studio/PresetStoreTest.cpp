// Recording presets: categories, the strict stored list, the current map and the operations.
#include "studio/PresetStore.h"

#include "platform/settings/Settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Member order matters: `settings` takes its path from `dir`, so `dir` must be built first.
// Destruction runs in reverse, so the folder outlives the object that uses it.
struct TempSettings {
    QTemporaryDir dir;
    Settings settings{dir.filePath("settings.json")};
};

// The id is not set here. The tests tell two presets of one name apart, so they rely on a
// default-constructed preset bringing an id of its own.
RecordingPreset preset(const char* name, PresetCategory category, int fps = 30) {
    RecordingPreset p;
    p.name = name;
    p.category = category;
    p.settings.output.fps = fps;
    p.settings.systemAudio = true;
    return p;
}

Layout layoutOf(CaptureMode mode, CanvasFormat format) {
    Layout l;
    l.mode = mode;
    l.format = format;
    return l;
}

}  // namespace

// The format counts only in camera mode: dual and desktop give the same category for vertical and
// landscape, while camera splits into two.
TEST(PresetStoreTest, CategoryOfALayout) {
    struct Case {
        CaptureMode mode;
        CanvasFormat format;
        PresetCategory category;
    };
    const Case cases[] = {
        {CaptureMode::dual, CanvasFormat::vertical, PresetCategory::dual},
        {CaptureMode::dual, CanvasFormat::landscape, PresetCategory::dual},
        {CaptureMode::desktop, CanvasFormat::vertical, PresetCategory::desktop},
        {CaptureMode::desktop, CanvasFormat::landscape, PresetCategory::desktop},
        {CaptureMode::camera, CanvasFormat::vertical, PresetCategory::cameraVertical},
        {CaptureMode::camera, CanvasFormat::landscape, PresetCategory::cameraLandscape},
    };
    for (const Case& c : cases) EXPECT_EQ(presetCategory(layoutOf(c.mode, c.format)), c.category) << enumName(c.category);
}

// Follows one store through its operations, then opens a second one on the same settings to
// compare. The steps build on each other, so their order matters.
TEST(PresetStoreTest, OperationsAndWhatALaterLaunchReads) {
    TempSettings t;
    PresetStore store(t.settings);
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(store.current().empty());

    const RecordingPreset talk = preset("Talk", PresetCategory::cameraVertical);
    const RecordingPreset talk2 = preset("Talk", PresetCategory::cameraVertical, 60);  // same name, separate preset
    const RecordingPreset demo = preset("Demo", PresetCategory::desktop);
    QSignalSpy presetsChanged(&store, &PresetStore::presetsChanged), currentChanged(&store, &PresetStore::currentChanged);
    store.add(talk);
    store.add(talk2);
    store.add(demo);
    EXPECT_EQ(presetsChanged.count(), 3);
    // Adding a preset also makes it current, but only within its own category: talk2 replaces
    // talk, and demo becomes current for desktop.
    EXPECT_EQ(store.current(PresetCategory::desktop), demo);
    EXPECT_EQ(store.current(PresetCategory::cameraVertical), talk2);  // the desktop one left it alone
    EXPECT_EQ(store.presets(PresetCategory::cameraVertical), (std::vector{talk, talk2}));
    EXPECT_FALSE(store.current(PresetCategory::dual));

    // talk2 is current after the adds, so talk has to be made current again for the update below
    // to show through `current()`.
    store.makeCurrent(talk);
    PresetSettings changed = talk.settings;
    changed.cameraPreview = true;
    store.update(talk.id, changed);
    store.rename(demo.id, "Screen demo");
    EXPECT_EQ(store.current(PresetCategory::cameraVertical)->settings, changed);

    // Unknown ids: update and rename write nothing.
    t.settings.remove(PresetStore::key);
    // The key was just taken out, so finding it afterwards proves that a call wrote. The store
    // keeps its presets in memory, which is why the removal below can write the whole list back.
    store.update(Uuid::create(), changed);
    store.rename(Uuid::create(), "nobody");
    EXPECT_FALSE(t.settings.contains(PresetStore::key));
    store.remove(Uuid::create());  // delete writes both again, unchanged
    EXPECT_TRUE(t.settings.contains(PresetStore::key));

    // Deleting the current preset leaves the category without one, though another remains.
    store.remove(talk.id);
    EXPECT_FALSE(store.current(PresetCategory::cameraVertical));
    EXPECT_EQ(store.presets(PresetCategory::cameraVertical), std::vector{talk2});

    // This store shares the `Settings` object with the first, so it checks what was stored under
    // the keys, not a reopening of the file.
    PresetStore later(t.settings);
    EXPECT_EQ(later.presets(), store.presets());
    EXPECT_EQ(later.current(), store.current());
    // The current map holds ids, not copies of presets, so a rename shows through it without the
    // map changing.
    EXPECT_EQ(later.current(PresetCategory::desktop)->name, "Screen demo");
}

// One faulty entry discards the whole list: each of the first four cases spoils one of two
// presets, and neither is offered.
TEST(PresetStoreTest, StoredValuesAreReadStrictly) {
    TempSettings t;
    {
        PresetStore store(t.settings);
        store.add(preset("A", PresetCategory::dual));
        store.add(preset("B", PresetCategory::cameraLandscape));
    }
    const Json good = *t.settings.json(PresetStore::key);
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
    };
    const Case cases[] = {
        {"a preset without cameraPreview", [](Json& j) { j[1]["settings"].erase("cameraPreview"); }},
        {"an unknown category", [](Json& j) { j[0]["category"] = "vertical"; }},
        {"an id that is no UUID", [](Json& j) { j[0]["id"] = "42"; }},
        {"an output without fps", [](Json& j) { j[0]["settings"]["output"].erase("fps"); }},
        {"not an array", [](Json& j) { j = Json::object(); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a new copy of the good list, so it carries a single fault and none
        // left by the case before.
        Json bad = good;
        c.spoil(bad);
        t.settings.setJson(PresetStore::key, bad);
        // A new store is needed for each check, since an existing one goes on using the presets it
        // holds in memory.
        EXPECT_TRUE(PresetStore(t.settings).presets().empty()) << c.name;
    }
    // A layout key may be missing: it takes its default.
    Json lenient = good;
    lenient[0]["settings"]["layout"].erase("split");
    t.settings.setJson(PresetStore::key, lenient);
    EXPECT_EQ(PresetStore(t.settings).presets().size(), 2u);
    // The list written as JSON text is read too.
    t.settings.setString(PresetStore::key, dumpJson(good).value());
    EXPECT_EQ(PresetStore(t.settings).presets().size(), 2u);

    const auto id = Uuid::create().toString();
    // An unknown category name is skipped and the valid entry beside it stays. The id belongs to
    // no stored preset, yet it is returned: `current()` without a category does not check ids
    // against the list.
    t.settings.setJson(PresetStore::currentKey, Json{{"dual", id}, {"vertical", id}});
    EXPECT_EQ(PresetStore(t.settings).current(), (std::map<PresetCategory, Uuid>{{PresetCategory::dual, *Uuid::parse(id)}}));
    // A malformed id is treated more harshly than an unknown category: it empties the whole map,
    // including the valid dual entry.
    t.settings.setJson(PresetStore::currentKey, Json{{"dual", id}, {"desktop", "nope"}});
    EXPECT_TRUE(PresetStore(t.settings).current().empty());
}

TEST(PresetStoreTest, AnUnreadableStoredListIsKeptAsideBeforeASave) {
    TempSettings t;
    Json bad = Json::array({Json{{"id", "not a uuid"}, {"name", "Old"}}});
    t.settings.setJson(PresetStore::key, bad);
    // With the first backup name taken, the next backup must go under the same name with ".2"
    // added, leaving the earlier one as it was.
    t.settings.setJson(PresetStore::backupKey, Json("an earlier backup"));
    PresetStore store(t.settings);
    EXPECT_TRUE(store.presets().empty());
    store.add(preset("New", PresetCategory::dual));
    EXPECT_EQ(*t.settings.json(std::string(PresetStore::backupKey) + ".2"), bad);
    EXPECT_EQ(*t.settings.json(PresetStore::backupKey), Json("an earlier backup"));
    // The saved list holds only the new preset; nothing of the unreadable list is merged into it.
    EXPECT_EQ(PresetStore(t.settings).presets().size(), 1u);
    store.add(preset("Next", PresetCategory::dual));  // the list reads now: no further backup
    EXPECT_FALSE(t.settings.contains(std::string(PresetStore::backupKey) + ".3"));
}
