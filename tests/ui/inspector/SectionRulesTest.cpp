/*
 * Checks the inspector's display rules as plain calls, with no window and no loaded recording. The
 * cases hold tables of inputs with expected outputs, mostly edge values, and print the input on a
 * failure so the row can be found. Stored values may be unset, out of range or not a number; the
 * rules turn them into something that can be shown. The label typing rule alone keeps state
 * between calls, so its rows are sequences of events. The tests share no data and can run in any
 * order.
 */
#include "ui/editor/inspector/DividerRules.h"
#include "ui/editor/inspector/MusicRules.h"
#include "ui/editor/inspector/SceneRules.h"
#include "ui/editor/inspector/TransitionSectionModel.h"
#include "ui/editor/inspector/VoiceSectionModel.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(InspectorSectionRules, DividerMiniatureSizesIntensityAndThicknessText) {
    // The rows fit a twelfth of the thickness held between 1.5 and 8: 18 / 12 = 1.5 and 96 / 12 =
    // 8 are the points where the limits take over, and 24 / 12 = 2 lies between them.
    const struct {
        double thickness;
        double line;
    } lines[] = {
        {2, 1.5}, {6, 1.5}, {18, 1.5}, {24, 2}, {60, 5}, {96, 8}, {120, 8},
    };
    for (const auto& c : lines) EXPECT_DOUBLE_EQ(DividerRules::diagramLineHeight(c.thickness), c.line) << c.thickness;
    EXPECT_DOUBLE_EQ(DividerRules::diagramShadowHeight(0), 6);
    EXPECT_DOUBLE_EQ(DividerRules::diagramShadowHeight(1), 20);

    // While no opacity is stored, the intensity follows the shadow size, from 0.5 at size 0 to
    // 0.85 at size 1.
    DividerSettings s;
    s.shadowSize = 0;
    EXPECT_DOUBLE_EQ(DividerRules::effectiveIntensity(s), 0.5);
    s.shadowSize = 1;
    EXPECT_DOUBLE_EQ(DividerRules::effectiveIntensity(s), 0.85);
    s.shadowOpacity = 0.3;  // once set, the size no longer moves it
    s.shadowSize = 0.2;
    EXPECT_DOUBLE_EQ(DividerRules::effectiveIntensity(s), 0.3);

    // Halves round up: 6.5 gives 7, where rounding to the nearest even number would give 6.
    const struct {
        double px;
        const char* text;
    } texts[] = {{6, "6 px"}, {6.5, "7 px"}, {40.49, "40 px"}, {119.5, "120 px"}};
    for (const auto& c : texts) EXPECT_EQ(DividerRules::thicknessText(c.px), QString::fromLatin1(c.text)) << c.px;
}

// Each row is a run of events at times (ms); `commits` lists when the typing is committed.
TEST(InspectorSectionRules, LabelTypingCommitsOnceAfterTheLastKeyOnReturnOrWhenClosed) {
    // A fire event is the timer asking whether a commit is due, which need not be the case; close
    // is the field going away.
    enum Event { key, enter, fire, close };
    struct Step {
        Event event;
        std::int64_t at;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // In the first row the fire at 800 comes 500 ms after the last key and commits nothing;
        // the one at 1100 comes 800 ms after it and does. Each key therefore restarts the delay.
        std::vector<std::int64_t> commits;
    } cases[] = {
        {"a burst then a pause", {{key, 0}, {key, 100}, {key, 300}, {fire, 800}, {fire, 1100}}, {1100}},
        {"the timer is late", {{key, 0}, {fire, 1500}}, {1500}},
        {"Return within the delay", {{key, 0}, {enter, 200}, {fire, 800}}, {200}},
        {"closed just after typing", {{key, 0}, {key, 500}, {close, 600}}, {600}},
        {"closed with nothing waiting", {{key, 0}, {fire, 800}, {close, 900}}, {800}},
        {"nothing typed", {{fire, 800}, {close, 900}}, {}},
        {"typing again after a commit", {{key, 0}, {fire, 800}, {key, 1000}, {fire, 1800}}, {800, 1800}},
    };
    for (const auto& c : cases) {
        // A fresh debounce for each row, so no waiting text carries over from the row before.
        LabelDebounce d;
        std::vector<std::int64_t> commits;
        for (const Step& s : c.steps) {
            switch (s.event) {
            case key: d.typed(s.at); break;
            case enter:
                // pending() has to be read before committed(), which clears it; the other way
                // round the commit at 200 would never be recorded.
                if (d.pending()) commits.push_back(s.at);
                d.committed();
                break;
            case fire:
                if (d.fire(s.at)) commits.push_back(s.at);
                break;
            case close:
                if (d.close()) commits.push_back(s.at);
                break;
            }
        }
        EXPECT_EQ(commits, c.commits) << c.name;
        // Each row must end with nothing waiting, or typed text could be left without a commit.
        EXPECT_FALSE(d.pending()) << c.name;
    }
}

TEST(InspectorSectionRules, VoicePresetsAndWarnings) {
    QStringList labels;
    for (const QVariant& p : VoiceSectionModel::presets()) labels << p.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"Mute", "50%", "100%", "150%", "200%"}));
    const struct {
        double volume;
        double preset;
        // The match has a small tolerance: 1.0049 still selects the 100% preset, while 1.01 is too
        // far away.
        bool selected;
    } cases[] = {
        {0, 0, true}, {0.004, 0, true}, {1, 1, true}, {1.0049, 1, true}, {1.01, 1, false}, {0.5, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceSectionModel::presetSelected(c.volume, c.preset), c.selected) << c.volume << " " << c.preset;
    // Exactly 100% is not loud; the limit itself is excluded.
    EXPECT_FALSE(VoiceSectionModel::loud(1.0));
    EXPECT_TRUE(VoiceSectionModel::loud(1.01));
    // 0.004 gets the muted symbol just as it selects the Mute preset above, so button and symbol
    // agree.
    EXPECT_EQ(VoiceSectionModel::symbol(0.004), "speaker.slash.fill");
    EXPECT_EQ(VoiceSectionModel::symbol(0.01), "waveform");
}

TEST(InspectorSectionRules, TransitionPlacesAndLengths) {
    using P = CutTransition::Place;
    EXPECT_EQ(TransitionSectionModel::header(P::start), "As the video opens");
    EXPECT_EQ(TransitionSectionModel::header(P::cut), "Across this cut");
    EXPECT_EQ(TransitionSectionModel::header(P::end), "As the video ends");
    EXPECT_TRUE(TransitionSectionModel::help(P::cut).startsWith("Half of it plays before the cut"));
    EXPECT_EQ(TransitionSectionModel::help(P::end), "Right-click the pin on the timeline to change or remove it.");

    // An unset length shows as 0.70, and stored ones are held between 0.30 and 2.00. The NaN row
    // needs its own handling, because comparisons with NaN are false and a plain clamp can let it
    // through.
    const struct {
        std::optional<double> stored;
        const char* shown;
    } cases[] = {
        {std::nullopt, "0.70 s"}, {2.5, "2.00 s"}, {0.1, "0.30 s"}, {1.234, "1.23 s"}, {std::nan(""), "0.70 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransitionSectionModel::secondsText(TransitionSectionModel::shownLength(c.stored)),
                  QString::fromLatin1(c.shown));

    const QVariantList kinds = TransitionSectionModel::kinds();
    // Stops the test on a wrong size, since front() and back() must not be called on an empty
    // list.
    ASSERT_EQ(kinds.size(), 16);
    EXPECT_EQ(kinds.front().toMap().value("title").toString(), "Whip");
    EXPECT_EQ(kinds.back().toMap().value("symbol").toString(), "hexagon");
}

TEST(InspectorSectionRules, SceneCornerGridAsideRuleAndDefaults) {
    using C = BubbleCorner;
    const auto& rows = SceneRules::cornerRows();
    EXPECT_EQ(rows[0][0], C::topLeft);
    EXPECT_EQ(rows[0][2], C::topRight);
    EXPECT_FALSE(rows[1][1].has_value()) << "the middle cell is empty";
    EXPECT_EQ(rows[2][1], C::bottom);
    EXPECT_EQ(SceneRules::cornerTitle(C::bottomRight), "Bottom right");

    // Of these corners only top and bottom give false; an unset corner counts as true.
    const struct {
        std::optional<C> corner;
        bool aside;
    } asides[] = {
        {std::nullopt, true}, {C::top, false},     {C::bottom, false},
        {C::left, true},      {C::topRight, true}, {C::bottomLeft, true},
    };
    for (const auto& c : asides) EXPECT_EQ(SceneRules::showsAside(c.corner), c.aside) << (c.corner ? int(*c.corner) : -1);

    // The default corner depends on the kind of scene, but a stored corner wins over it.
    EXPECT_EQ(SceneRules::shownCorner(SceneKind::bubble, std::nullopt), C::bottomLeft);
    EXPECT_EQ(SceneRules::shownCorner(SceneKind::presenter, std::nullopt), C::bottomRight);
    EXPECT_EQ(SceneRules::shownCorner(SceneKind::presenter, C::top), C::top);
    // Unset strength shows as 0.6; stored values are held between 0.2 and 1.0.
    EXPECT_DOUBLE_EQ(SceneRules::shownStrength(std::nullopt), 0.6);
    EXPECT_DOUBLE_EQ(SceneRules::shownStrength(1.4), 1.0);
    EXPECT_DOUBLE_EQ(SceneRules::shownStrength(0.1), 0.2);

    // Corner, size and slide are all set here, so the check below can tell that the kind change
    // cleared them; transition, framed and cameraFirst must survive it.
    SceneRegion r;
    r.kind = SceneKind::bubble;
    r.corner = C::topLeft;
    r.size = 0.4;
    r.slide = 0.3;
    r.transition = 1.2;
    r.framed = false;
    r.cameraFirst = true;
    const SceneRegion changed = SceneRules::withKind(r, SceneKind::presenter);
    EXPECT_EQ(changed.kind, SceneKind::presenter);
    EXPECT_FALSE(changed.corner || changed.size || changed.slide);
    EXPECT_EQ(changed.transition, 1.2);
    EXPECT_EQ(changed.framed, false);
    EXPECT_EQ(changed.cameraFirst, true);
}

TEST(InspectorSectionRules, SceneMiniaturesFollowTheCameraSide) {
    using R = SceneRules::Card::Role;
    // With the camera first the split is mirrored within the same span: the screen covers 4 to 27
    // and the camera 29 to 42, or the camera 4 to 17 and the screen 19 to 42. The gap stays 2
    // wide. The order of the cards is compared as well.
    const struct {
        SceneKind kind;
        bool first;
        std::vector<SceneRules::Card> cards;
    } cases[] = {
        {SceneKind::bubble, true, {{R::screen, 5, 4, 36, 20, 2}, {R::camera, 3, 15, 11, 11, 3}}},
        {SceneKind::split, false, {{R::screen, 4, 4, 23, 20, 2}, {R::camera, 29, 4, 13, 20, 2}}},
        {SceneKind::split, true, {{R::screen, 19, 4, 23, 20, 2}, {R::camera, 4, 4, 13, 20, 2}}},
        {SceneKind::screen, false, {{R::screen, 4, 4, 38, 20, 2}}},
        {SceneKind::presenter, false, {{R::camera, 1.5, 1.5, 43, 25, 3}, {R::screen, 21, 12, 21, 12, 2}}},
        {SceneKind::cards, true, {{R::screen, 17, 7, 24, 14, 2}, {R::camera, 5, 7, 10, 14, 2}}},
        {SceneKind::overlap, false, {{R::screen, 4, 5, 31, 17, 2}, {R::camera, 31, 9, 12, 16, 3}}},
        {SceneKind::overlap, true, {{R::screen, 11, 5, 31, 17, 2}, {R::camera, 3, 9, 12, 16, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SceneRules::diagram(c.kind, c.first), c.cards) << int(c.kind) << " " << c.first;
    const auto you = SceneRules::diagram(SceneKind::camera, false);
    ASSERT_EQ(you.size(), 1u);
    EXPECT_TRUE(you[0].person);
    const auto turned = SceneRules::diagram(SceneKind::tilt, false);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_TRUE(turned[0].turned);
    EXPECT_DOUBLE_EQ(turned[0].x, 8);
    EXPECT_DOUBLE_EQ(turned[0].width, 30);
}

TEST(InspectorSectionRules, MusicFindsTheSongByExactNameAndStartsChosenSongsAtTheTop) {
    // Two names differ only in case, so a lookup that ignores case would return index 1 for
    // "Theme.wav" instead of 2.
    const std::vector<MusicTrack> tracks{{"/m/Intro.mp3", 187.25}, {"/m/theme.wav", 1.5}, {"/m/Theme.wav", 10}};
    const struct {
        std::optional<std::string> file;
        std::optional<std::size_t> index;
    } finds[] = {
        {std::nullopt, std::nullopt}, {"Theme.wav", 2},        {"theme.wav", 1},
        {"THEME.WAV", std::nullopt},  {"Intro", std::nullopt},
    };
    for (const auto& c : finds) {
        const auto music = c.file ? std::optional<MusicSettings>(MusicSettings{*c.file, 1, 0, {}, {}}) : std::nullopt;
        EXPECT_EQ(MusicRules::currentIndex(tracks, music), c.index) << c.file.value_or("none");
    }

    // 187.25 seconds are 3 * 60 + 7.25, and the seconds are padded to two digits.
    EXPECT_EQ(MusicRules::cardSubtitle(&tracks[0]), QString::fromUtf8("3:07.25 \u00b7 plays under your video"));
    EXPECT_EQ(MusicRules::cardSubtitle(nullptr), "File missing");
    // A song that is found loses its extension in the title; a missing one keeps the full stored
    // name.
    EXPECT_EQ(MusicRules::cardTitle(&tracks[0], {"Intro.mp3", 1, 0, {}, {}}), "Intro");
    EXPECT_EQ(MusicRules::cardTitle(nullptr, {"Gone.mp3", 1, 0, {}, {}}), "Gone.mp3");

    // A start is offered only above one second. The upper limit is the duration less one second
    // but at least 1: 2.5 gives 1.5, while 1.5 would give 0.5 and is raised to 1.
    const struct {
        double duration;
        bool offered;
        double upper;
    } starts[] = {
        {0.5, false, 1}, {1.0, false, 1}, {1.5, true, 1}, {2.5, true, 1.5}, {10, true, 9},
    };
    for (const auto& c : starts) {
        EXPECT_EQ(MusicRules::offersStart(c.duration), c.offered) << c.duration;
        EXPECT_DOUBLE_EQ(MusicRules::startUpper(c.duration), c.upper) << c.duration;
    }

    // With no earlier music the volume starts at 0.25.
    const MusicSettings first = MusicRules::chosen(tracks[1], std::nullopt);
    EXPECT_EQ(first, (MusicSettings{"theme.wav", 0.25, 0, std::nullopt, std::nullopt}));
    // The earlier settings differ from the defaults in each field, so anything carried over by
    // mistake would show.
    const MusicSettings again = MusicRules::chosen(tracks[0], MusicSettings{"theme.wav", 0.6, 4, 1.0, 3.0});
    EXPECT_EQ(again, (MusicSettings{"Intro.mp3", 0.6, 0, std::nullopt, std::nullopt})) << "keeps the volume only";

    // The hint starts at the Videos folder; the home folder above it is left out.
    EXPECT_EQ(MusicRules::folderHint("/home/ana/Videos/Brimvo Studio/Music"),
              QString::fromUtf8("Import once, reuse on every video. Kept in Videos \u203a Brimvo Studio \u203a Music."));
}

}  // namespace
}  // namespace tessary
