// The setting and caption transforms of an edit document, without a model: neutral values are
// stored as absent, invalid ones refused, and a transcript keeps the caption style.
#include "editor/CaptionEdits.h"
#include "editor/SettingEdits.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

// Each test builds an EditDocument, hands it to one transform and inspects what comes back, so the
// input document serves every row of a table unchanged. Setting transforms for the pointer, look,
// divider and shape return a plain document. The music and word transforms return an optional
// instead, which is empty when nothing was taken or changed and so has to be tested before it is
// read. Caption words are addressed by id, never by position.
TEST(SettingEdits, NeutralValuesAreStoredAsAbsent) {
    const EditDocument d(10);
    CursorSettings bigCursor;
    bigCursor.size = 2;
    CameraLook warm;
    warm.brightness = 0.3;
    DividerSettings line;
    line.style = DividerStyle::line;
    const auto cursorStored = [](const EditDocument& e) { return e.cursor.has_value(); };
    const auto lookStored = [](const EditDocument& e) { return e.look.has_value(); };
    const auto dividerStored = [](const EditDocument& e) { return e.divider.has_value(); };
    const auto aspectStored = [](const EditDocument& e) { return e.aspect.has_value(); };
    struct Row {
        const char* what;
        EditDocument next;
        // A plain function pointer is enough because the lambdas above capture nothing; one with a
        // capture would no longer convert and the table would not compile.
        bool (*stored)(const EditDocument&);
        bool expected;
    };
    // Rows come in pairs for each field, first the neutral value and then one real change, so a
    // transform that dropped everything or stored everything fails one row of its pair.
    const Row rows[] = {
        {"default pointer", SettingEdits::withCursor(d, CursorSettings{}), cursorStored, false},
        {"a bigger pointer", SettingEdits::withCursor(d, bigCursor), cursorStored, true},
        {"neutral look", SettingEdits::withLook(d, CameraLook{}), lookStored, false},
        {"a brighter look", SettingEdits::withLook(d, warm), lookStored, true},
        {"divider of style none", SettingEdits::withDivider(d, DividerSettings{}), dividerStored, false},
        {"a line divider", SettingEdits::withDivider(d, line), dividerStored, true},
        {"automatic shape", SettingEdits::withAspect(d, OutputAspect::automatic), aspectStored, false},
        {"square shape", SettingEdits::withAspect(d, OutputAspect::square), aspectStored, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.stored(r.next), r.expected);
        // Putting all four tested fields back to those of d lets one comparison serve every row:
        // after the bigger pointer, for example, the cursor is made absent again and whatever
        // still differs was changed by mistake.
        EditDocument rest = r.next;
        rest.cursor = d.cursor;
        rest.look = d.look;
        rest.divider = d.divider;
        rest.aspect = d.aspect;
        EXPECT_EQ(rest, d) << "nothing else changes";
    }
    // The desktop style stands outside the table because it breaks the neutral-is-absent rule, so
    // a stored default has to count as present here.
    const EditDocument styled = SettingEdits::withDesktop(d, DesktopStyle{});
    EXPECT_TRUE(styled.desktop) << "a desktop style is stored even when it is the default";
}

TEST(SettingEdits, MusicRefusesAVolumeTheFileCannotHold) {
    const EditDocument d(10);
    struct Case {
        const char* what;
        double volume;
        bool taken;
    };
    // Zero is accepted, so the lower bound is inclusive. Not-a-number and infinity have rows of
    // their own because neither is less than zero, and a check for negative volumes alone would
    // let both through.
    const Case cases[] = {{"silent", 0, true},
                          {"half", 0.5, true},
                          {"negative", -1, false},
                          {"not a number", std::numeric_limits<double>::quiet_NaN(), false},
                          {"infinite", std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicSettings music;
        music.file = "song.m4a";
        music.volume = c.volume;
        const auto next = SettingEdits::withMusic(d, music);
        ASSERT_EQ(next.has_value(), c.taken);
        if (next) {
            EXPECT_EQ(next->music, music);
        }
    }
    // The music is set directly, not through withMusic, so removal is tested by itself. The result
    // has two levels: the outer optional must hold a document, meaning the request was taken,
    // while the music inside it must be absent.
    EditDocument withSong = d;
    withSong.music = MusicSettings{};
    const auto removed = SettingEdits::withMusic(withSong, std::nullopt);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->music);
}

TEST(CaptionEdits, WordsAreEditedTrimmedOrDeleted) {
    EditDocument d(10);
    Captions captions;
    CaptionWord hello{Uuid::create(), "hello", 1, 1.5};
    CaptionWord world{Uuid::create(), "world", 1.5, 2};
    captions.words = {hello, world};
    d.captions = captions;
    struct Case {
        const char* what;
        Uuid word;
        const char* text;
        const char* action;  // null: nothing changes
        std::vector<std::string> words;
    };
    // Every row starts from the same d, so the edits do not add up. The text is trimmed before it
    // is compared: "hello " becomes "hello", equals the stored word and gives no edit, while three
    // spaces become empty and delete the word.
    const Case cases[] = {
        {"a new text, trimmed", hello.id, "  howdy ", "Edit Word", {"howdy", "world"}},
        {"the same text", hello.id, "hello ", nullptr, {}},
        {"an empty text deletes", world.id, "   ", "Delete Word", {"hello"}},
        {"an unknown word", Uuid::create(), "x", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto edit = CaptionEdits::setWord(d, c.word, QString::fromUtf8(c.text));
        ASSERT_EQ(edit.has_value(), c.action != nullptr);
        if (!edit) continue;
        EXPECT_EQ(edit->action, c.action);
        std::vector<std::string> texts;
        for (const CaptionWord& w : edit->document.captions->words) texts.push_back(w.text);
        EXPECT_EQ(texts, c.words);
    }
    // This id exists in d but not here, where there is no caption block to search; the call has to
    // give an empty result.
    EXPECT_FALSE(CaptionEdits::setWord(EditDocument(10), hello.id, "x")) << "an edit without captions";
}

TEST(CaptionEdits, ATranscriptShowsAndKeepsTheCaptionStyle) {
    EditDocument d(10);
    Captions old;
    // Captions start switched off so that the later check passes only if the transcript switches
    // them on.
    old.enabled = false;
    old.style.size = 1.4;
    d.captions = old;
    const EditDocument next = CaptionEdits::withTranscript(d, {CaptionWord{Uuid::create(), "hi", 0, 1}}, "en-US");
    ASSERT_TRUE(next.captions);
    EXPECT_TRUE(next.captions->enabled);
    EXPECT_EQ(next.captions->language, "en-US");
    EXPECT_EQ(next.captions->style, old.style);
    ASSERT_EQ(next.captions->words.size(), 1u);
    EXPECT_EQ(next.captions->words[0].text, "hi");
    // Even an empty word list creates the caption block, which is why it can be read on the next
    // line.
    const EditDocument fresh = CaptionEdits::withTranscript(EditDocument(10), {}, "de-DE");
    EXPECT_EQ(fresh.captions->style, CaptionStyle{}) << "without captions before: the default style";
}
