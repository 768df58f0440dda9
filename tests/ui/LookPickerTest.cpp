/*
 * Tests the look picker's model without a view. Looks go in through setLook and save, and come out
 * as tiles, maps whose id is then the key for selection, look, thumbnail and removal. Settings
 * live in a temporary directory for each test, so what one test saves cannot reach another.
 * Several checks read the store again with LookPresetStore::load, to tell what was written from
 * what the model only holds in memory.
 */
#include "ui/chrome/LookPickerModel.h"

#include "layout/LookPresetStore.h"
#include "platform/settings/Settings.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

CameraLook lookWith(double warmth, double intensity = 1) {
    CameraLook l;
    l.warmth = warmth;
    l.intensity = intensity;
    return l;
}

// Takes the look by value, so the built-in one passed in keeps its strength.
CameraLook halfOf(CameraLook look) {
    look.intensity = 0.5;
    return look;
}

// Throws because ASSERT macros need a function that returns void. A misspelt name then fails the
// test that asked for it.
const NamedLook& builtIn(const char* name) {
    for (const NamedLook& named : NamedLook::builtIns())
        if (named.name == name) return named;
    throw std::logic_error("no such look");
}

// A camera still with some colour in it, so every look draws differently.
QImage still() {
    // Each call makes a separate image with equal pixels, which the thumbnail test needs to tell a
    // new still from the same one. The fill covers the whole image, whose memory starts
    // uninitialised.
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 240);
    g.setColorAt(0, QColor(200, 120, 80));
    g.setColorAt(1, QColor(60, 90, 170));
    p.fillRect(image.rect(), g);
    return image;
}

// The order of the members matters: settings needs the directory's path and the model needs the
// settings. They are destroyed in reverse.
struct Picker {
    QTemporaryDir dir;
    Settings settings{dir.filePath("settings.json")};
    LookPickerModel model{settings};

    // Follows the order of the tiles and keeps duplicates, as more than one tile can be selected
    // at a time.
    QStringList selectedNames() const {
        QStringList names;
        for (const QVariant& tile : model.tiles())
            if (model.isSelected(tile.toMap().value("id").toString())) names << tile.toMap().value("name").toString();
        return names;
    }
};

TEST(LookPicker, TitlesValueTextsAndWhatTheControlsOffer) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.json"));
    CameraLook mine = lookWith(0.33);
    mine.contrast = 0.1;
    // Stored first, so that title() can find "Mine" through the settings it is given.
    LookPresetStore::save({NamedLook{Uuid::create(), "Mine", mine, false}}, settings);

    CameraLook halfWarm = builtIn("Warm").look;
    halfWarm.intensity = 0.5;
    const struct {
        CameraLook look;
        const char* title;
    } titles[] = {
        {lookWith(0.4, 0.0005), "Off"},  // too faint to count
        {CameraLook{}, "Off"},
        {halfWarm, "Warm"},  // the style decides, not the strength
        {mine, "Mine"},
        {lookWith(0.71), "Custom"},
    };
    for (const auto& t : titles)
        EXPECT_EQ(LookPickerModel::title(t.look, &settings), QString::fromLatin1(t.title)) << t.title;

    // The number is the value times 100, rounded, and the sign follows the rounded result: 0.004
    // gives a bare "0", while 0.005 gives "+1". Unsigned values get no plus.
    const struct {
        double value;
        bool isSigned;
        const char* text;
    } texts[] = {
        {0.004, true, "0"},   {0.005, true, "+1"}, {-0.5, true, "-50"}, {0.25, true, "+25"},
        {-0.35, true, "-35"}, {0, true, "0"},      {0.3, false, "30"},  {0.4, false, "40"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(LookPickerModel::valueText(t.value, t.isSigned), QString::fromLatin1(t.text)) << t.value;

    Picker p;
    p.model.setLook(lookWith(0.4, 0.0005));
    EXPECT_TRUE(p.model.neutral());
    EXPECT_TRUE(p.model.showsIntensity()) << "a strength below 1 can be raised again";
    // The default look is neutral too, but at full strength, so there is nothing to raise and the
    // control is hidden. Being neutral does not decide it alone.
    p.model.setLook(CameraLook{});
    EXPECT_TRUE(p.model.neutral());
    EXPECT_FALSE(p.model.showsIntensity());
}

TEST(LookPicker, SavingTrimsTheNameAndDeletingKeepsTheBuiltInLooks) {
    Picker p;
    // Half strength still selects Cool, since selection compares the style and not the strength.
    p.model.setLook(halfOf(builtIn("Cool").look));
    EXPECT_EQ(p.selectedNames(), QStringList{"Cool"});
    // Relies on the built-in looks leading the tiles in their own order, so index 4 is the same
    // look in both lists.
    EXPECT_EQ(LookPickerModel::fromMap(p.model.lookOf(p.model.tiles()[4].toMap()["id"].toString())), NamedLook::builtIns()[4].look)
        << "a tile hands over its look with its own strength";

    // The blank name includes an em space, so trimming has to cover Unicode spaces. Nothing is
    // left of it, and the save is refused.
    EXPECT_FALSE(p.model.save(QStringLiteral(" \t\u2003 ")));
    ASSERT_TRUE(p.model.save(QStringLiteral("  Blue hour\t")));
    // Names need not be unique. The second "Blue hour" becomes an entry of its own, with its own
    // id, so one can be removed without the other.
    ASSERT_TRUE(p.model.save(QStringLiteral("Blue hour")));
    ASSERT_EQ(p.model.saved().size(), 2u);
    EXPECT_EQ(p.model.saved()[0].name, "Blue hour");
    EXPECT_EQ(p.model.saved()[0].look, p.model.look()) << "saved with its strength";
    EXPECT_EQ(LookPresetStore::load(p.settings).size(), 2u);
    EXPECT_EQ(p.selectedNames(), (QStringList{"Cool", "Blue hour", "Blue hour"}));

    // A copy taken before the removals, so first and last still mean the tiles as they stood with
    // both saved looks.
    const QVariantList tiles = p.model.tiles();
    ASSERT_EQ(tiles.size(), qsizetype(NamedLook::builtIns().size() + 2));
    p.model.remove(tiles.first().toMap()["id"].toString());  // a built-in look: stays
    p.model.remove(tiles.last().toMap()["id"].toString());
    EXPECT_EQ(p.model.tiles().size(), qsizetype(NamedLook::builtIns().size() + 1));
    EXPECT_EQ(LookPresetStore::load(p.settings).size(), 1u);
}

TEST(LookPicker, SavedLooksAndTheFoldOutLiveInTheStoreGivenOrInMemory) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.json"));
    ASSERT_TRUE(LookPresetStore::save({NamedLook{Uuid::create(), "Stored", lookWith(0.2), false}}, settings));
    settings.setBool("lookAdjustExpanded", true);
    const auto builtIns = qsizetype(NamedLook::builtIns().size());

    // A picker made in a view has no store until the view hands it the page's.
    LookPickerModel model;
    // Set before the store, so the looks that arrive with the store have a still to be drawn from.
    model.setPicture(still());
    ASSERT_TRUE(model.save(QStringLiteral("Unkept")));
    model.setAdjusting(true);
    EXPECT_EQ(model.tiles().size(), builtIns + 1);
    EXPECT_EQ(LookPresetStore::load(settings).size(), 1u) << "nothing reaches a store not given";

    QSignalSpy tiles(&model, &LookPickerModel::tilesChanged);
    model.setStore(&settings);
    EXPECT_EQ(tiles.count(), 1);
    // The count is the same as before, but the extra tile is now the stored look: the store's list
    // replaces the unkept one and is not merged with it.
    ASSERT_EQ(model.tiles().size(), builtIns + 1);
    const QString stored = model.tiles().last().toMap()["id"].toString();
    EXPECT_EQ(model.tiles().last().toMap()["name"].toString(), QStringLiteral("Stored"));
    EXPECT_FALSE(model.thumbnail(stored).isNull()) << "the stored look gets its thumbnail";
    EXPECT_TRUE(model.adjusting());

    model.setAdjusting(false);
    ASSERT_TRUE(model.save(QStringLiteral("Kept")));
    EXPECT_EQ(settings.boolValue("lookAdjustExpanded"), false);
    // "Stored" and "Kept": saving adds to the list already in the store.
    EXPECT_EQ(LookPresetStore::load(settings).size(), 2u);
}

TEST(LookPicker, ThumbnailsRenderForANewStillOrANewCountOnly) {
    Picker p;
    // Without a still there is nothing to render, and the thumbnail is a null image.
    EXPECT_TRUE(p.model.thumbnail(p.model.tiles()[0].toMap()["id"].toString()).isNull());

    const QImage first = still();
    p.model.setPicture(first);
    // One render covers the whole row of tiles, so the counter goes up by one for each pass and
    // not for each look.
    EXPECT_EQ(p.model.thumbnailRenders(), 1);
    const QString originalId = p.model.tiles()[0].toMap()["id"].toString();
    const QString monoId = p.model.tiles()[7].toMap()["id"].toString();
    const QImage original = p.model.thumbnail(originalId);
    ASSERT_EQ(original.size(), QSize(128, 160));
    EXPECT_NE(original, p.model.thumbnail(monoId));

    p.model.setPicture(first);       // the same still: nothing to do
    p.model.setLook(lookWith(0.5));  // nor for a new current look
    EXPECT_EQ(p.model.thumbnailRenders(), 1);

    p.model.setPicture(still());  // same content, new still: rendered anew
    EXPECT_EQ(p.model.thumbnailRenders(), 2);
    ASSERT_TRUE(p.model.save("Warmer"));  // one more look
    EXPECT_EQ(p.model.thumbnailRenders(), 3);
    // The saved look has its thumbnail as soon as save() returns, drawn from the still already
    // set.
    EXPECT_FALSE(p.model.thumbnail(p.model.tiles().last().toMap()["id"].toString()).isNull());
}

}  // namespace
}  // namespace tessary
