// The captions pane and the caption handles as a person uses them: the editor page and the
// inspector column side by side on a real editor model of a spoken recording the test makes
// itself, under Xvfb, with screenshots of the pages beside the test log.
#include "../QuickPage.h"
#include "MediaFixtures.h"
#include "effects/AnalysisFixtures.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"

#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/PanePreference.h"
#include "ui/studio/StudioPage.h"

#include <QUndoStack>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The page text below imports its QML modules by name at run time. These macros refer to the
// statically linked plugins, which keeps the linker from dropping them; without that reference an
// import can fail although the program builds.
Q_IMPORT_QML_PLUGIN(Tessary_Ui_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)

namespace tessary::test {
namespace {

// At the 1220 wide window that open() asks for, the editor gets 840 and the column 380. The names
// editorPage, studioStage and editorModel are context properties, so they have to be set before
// this text is loaded.
constexpr auto kCaptionsWindow = R"(
import QtQuick
import Tessary.Ui.Editor
import Tessary.Ui.Inspector
Item {
    EditorView { width: parent.width - 380; height: parent.height; page: editorPage; stagePage: studioStage }
    EditorInspectorView { objectName: "column"; x: parent.width - 380; width: 380; height: parent.height; editor: editorModel }
}
)";

// A vertical recording whose sound is a sentence spoken by a voice synthesiser.
struct SpokenRecording {
    // Declared before the movie path, whose initialiser uses it. The directory deletes itself with
    // this object, so the recording has to outlive whatever reads the movie or the settings file
    // in it.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Spoken.mp4"));
    explicit SpokenRecording(bool speech) {
        tessary::fixtures::MovieSpec spec;
        spec.width = 180;
        spec.height = 320;
        spec.fps = 10;
        spec.seconds = 3;
        if (speech) {
            spec.sound = tessary::fixtures::speak(QStringLiteral("Please send the report to the team before Friday."), 0.3);
            // The picture lasts as long as the voice plus 0.4 s, and the sound is padded with
            // zeros to match. At 48000 samples a second, 120000 samples are 2.5 s of speech, which
            // gives a movie of 2.9 s and 19200 samples of silence at its end.
            spec.seconds = double(spec.sound.size()) / 48000 + 0.4;
            spec.sound.resize(std::size_t(spec.seconds * 48000), 0.0f);
        }
        tessary::fixtures::writeMovie(movie, spec);
    }
};

class CaptionsPaneView : public ::testing::Test {
protected:
    // Brings up the whole window with the captions pane open. The order matters: the recording
    // holds the settings file, the model reads the movie, and the page needs a loaded model before
    // the QML binds to it.
    void open(bool speech) {
        recording = std::make_unique<SpokenRecording>(speech);
        settings = std::make_unique<Settings>(recording->dir.filePath(QStringLiteral("settings.json")));
        model = std::make_unique<EditorModel>(recording->movie);
        model->setSettings(settings.get());
        ASSERT_TRUE(waitFor([&] { return model->isLoaded() && !model->isWorking(); }, 20000));
        page.setEditor(model.get());
        // Another pane is stored first, so the captions pane has to come from the click on the
        // rail and not from a preference left by an earlier test.
        settings->setString("editorPane", "cursor");
        PanePreference::shared().reload();
        quick.context()->setContextProperty(QStringLiteral("editorPage"), &page);
        quick.context()->setContextProperty(QStringLiteral("studioStage"), &stage);
        quick.context()->setContextProperty(QStringLiteral("editorModel"), model.get());
        ASSERT_EQ(quick.show(kCaptionsWindow, {1220, 860}), "");
        quick.view().requestActivate();
        // Key events and active focus need an active window; the word field's focus check and the
        // typed text depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&quick.view(), tessary::test::scaled(5000)));
        // The user opens the captions pane from the rail.
        quick.click(quick.find("rail_captions"));
        ASSERT_TRUE(waitFor([&] { return quick.find("captionsPane") != nullptr; }, 2000));
        EXPECT_TRUE(quick.waitForTurns());
    }
    // The page lets go of the model before the model closes. The model is null when a test ended
    // before creating it, hence the check.
    void TearDown() override {
        page.setEditor(nullptr);
        if (model) model->close();
    }
    // The index of the undo stack counts the steps now applied and falls again on undo, so tests
    // compare it with a value read just before the action.
    int undoSteps() { return page.undoStack()->index(); }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(&quick.view(), *c);
    }
    // Rounded outward, so a partly covered edge pixel belongs to the area. The result is in scene
    // units, which equal the pixels of a grab at a device pixel ratio of 1.
    QRect sceneRect(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }
    // How many pixels of the window differ between two grabs inside a rectangle.
    static int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
        int changed = 0;
        // Clipped to the first image only, so the second grab must be at least as large.
        const QRect r = area.intersected(a.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                // The three channel differences are summed: 20 on each makes 60 and is not
                // counted, 21 on each makes 63 and is. Slight shading differences therefore do not
                // pass for a change.
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60)
                    ++changed;
            }
        return changed;
    }

    // Members are destroyed from the last to the first: the window goes before the page and model
    // its QML refers to, and the recording with its directory goes last.
    std::unique_ptr<SpokenRecording> recording;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<EditorModel> model;
    EditorPage page;
    StudioPage stage;
    QuickPage quick;
};

// Runs one transcript through generation, a kept edit, a dropped edit and a style change. Each
// part builds on the document and undo count left by the one before, so the parts cannot be
// reordered.
TEST_F(CaptionsPaneView, ATranscriptFillsTheEditorAndAnEditedWordChangesTheCaption) {
    open(true);
    // Without captions the page offers only the generation.
    EXPECT_FALSE(quick.find("captionStyleRows")->isVisible());
    auto* generate = quick.find("generateTranscript");
    ASSERT_TRUE(generate && generate->isVisible());
    EXPECT_EQ(generate->property("text").toString(), "Generate Transcript");
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("CaptionsPane-generate")).isEmpty());

    quick.click(generate);
    // Read without waiting: the click itself must have started the work. Only the status line gets
    // time to appear.
    ASSERT_TRUE(model->transcribing());
    EXPECT_TRUE(waitFor([&] { return quick.find("transcriptStatus")->isVisible(); }, 1000));
    ASSERT_TRUE(waitFor([&] { return model->document().captions.has_value(); }, 120000))
        << (model->transcriptError() ? model->transcriptError()->toStdString() : "no transcript");
    // A copy, because the edits below change the document; it stays the reference for the text,
    // the timing and the untouched word.
    const std::vector<CaptionWord> words = model->document().captions->words;
    // The spoken sentence has nine words, but recognition may miss some. Four are enough, as the
    // test touches only the words at 1 and 2.
    ASSERT_GE(words.size(), 4u);
    ASSERT_TRUE(waitFor([&] { return quick.find("captionStyleRows")->isVisible(); }, 2000));
    EXPECT_EQ(quick.find("generateTranscript")->property("text").toString(), "Generate Again");
    EXPECT_EQ(quick.find("wordCount")->property("text").toString(), QString::number(words.size()) + " words");
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("CaptionsPane-main")).isEmpty());

    // The caption as drawn at the second word, before any fix.
    const CaptionWord target = words[1];
    // A hundredth of a second past the start lies inside the word and not on its boundary.
    model->seek(target.start + 0.01);
    ASSERT_TRUE(waitFor([&] { return model->seeksInFlight() == 0; }, 5000));
    QTest::qWait(400);
    auto* box = quick.find("captionBox");
    ASSERT_TRUE(box && box->isVisible()) << "the handles show while the captions pane is open";
    // Kept for the later comparison, so both grabs are measured over the same area even if the box
    // changes size with the new word.
    const QRect captionArea = sceneRect(box);
    const QImage before = quick.view().grabWindow();

    // The transcript editor holds every word; clicking one opens it in place.
    quick.click(quick.find("editTranscript"));
    ASSERT_TRUE(waitFor([&] { return quick.find("transcriptEditor") != nullptr; }, 2000));
    QTest::qWait(300);
    auto* editor = quick.find("transcriptEditor");
    EXPECT_EQ(editor->property("words").value<QObject*>()->property("count").toInt(), int(words.size()));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("CaptionsPane-transcript")).isEmpty());
    // Read before the field opens, so an undo step made by merely opening it would be caught too.
    const int steps = undoSteps();
    quick.click(quick.find("word_1"));
    ASSERT_TRUE(waitFor([&] { return quick.find("wordField") != nullptr; }, 2000));
    auto* field = quick.find("wordField");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString().toStdString(), target.text);
    // Selects the old text so that typing replaces it instead of adding to it.
    QTest::keyClick(&quick.view(), Qt::Key_A, Qt::ControlModifier);
    type("WONDERFUL");
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return model->document().captions->words[1].text == "WONDERFUL"; }, 2000));
    // Nine typed letters and Return add up to a single undo step.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(page.undoStack()->undoText(), "Edit Word");
    EXPECT_EQ(model->document().captions->words[1].start, target.start) << "the timing stays";
    EXPECT_EQ(quick.find("wordField"), nullptr) << "Return closes the field";
    EXPECT_NEAR(model->clock()->sourceTime(), target.start, 0.05) << "the click moved the playhead to the word";

    // Escape after typing drops the change.
    quick.click(quick.find("word_2"));
    ASSERT_TRUE(waitFor([&] { return quick.find("wordField") != nullptr; }, 2000));
    type("zzz");
    QTest::keyClick(&quick.view(), Qt::Key_Escape);
    // The whole word is compared, not just its text, and the count still holds only the step of
    // the first edit.
    EXPECT_EQ(model->document().captions->words[2], words[2]);
    EXPECT_EQ(undoSteps(), steps + 1);

    // The player draws the fixed word: back at the same time, the caption's pixels changed.
    quick.find<QObject>("transcriptPopup")->setProperty("visible", false);
    // The same time as for the first grab, so a difference in the caption area comes from the
    // edited text and not from another word being current.
    model->seek(target.start + 0.01);
    ASSERT_TRUE(waitFor([&] { return model->seeksInFlight() == 0; }, 5000));
    QTest::qWait(600);
    const QImage after = quick.view().grabWindow();
    EXPECT_GT(changedPixels(before, after, captionArea), 100) << "the caption in the player did not change";

    // The style summary opens the styles page; a style is one undo step.
    quick.click(quick.find("styleSummary"));
    ASSERT_TRUE(waitFor([&] { return quick.find("stylesPage") != nullptr; }, 2000));
    QTest::qWait(500);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("CaptionsPane-styles")).isEmpty());
    const int beforeStyle = undoSteps();
    quick.click(quick.find("preset_box"));
    // Checked straight after the click, so the style has to reach the document synchronously.
    EXPECT_EQ(model->document().captions->style.preset, CaptionPreset::box);
    EXPECT_EQ(undoSteps(), beforeStyle + 1);
    EXPECT_EQ(quick.find("presetDetail")->property("text").toString().toStdString(), std::string(detail(CaptionPreset::box)));
}

// Needs no speech: the captions are put into the model directly, and the test then drags first the
// box and then a corner with real mouse events.
TEST_F(CaptionsPaneView, DraggingTheCaptionsIsOneUndoStepEach) {
    open(false);
    Captions captions;
    // Word i starts at 0.2 + 0.4i and lasts 0.35 s, so the words never overlap and the last runs
    // from 2.2 to 2.55, inside the three second movie.
    for (int i = 0; i < 6; ++i) {
        CaptionWord w;
        w.id = Uuid::create();
        w.text = i % 2 ? "caption" : "moving";
        w.start = 0.2 + i * 0.4;
        w.end = w.start + 0.35;
        captions.words.push_back(w);
    }
    model->setCaptions(captions, false);
    // Inside the first word, which runs from 0.2 to 0.55, so there is a caption to put the handles
    // around.
    model->seek(0.3);
    ASSERT_TRUE(waitFor([&] { return quick.find("captionBox") && quick.find("captionBox")->isVisible(); }, 5000));
    QTest::qWait(300);
    auto* box = quick.find("captionBox");

    // Drag the box right and up in small steps: many live changes, one undo step.
    const Point centre = model->document().captions->style.center;
    int steps = undoSteps();
    const QPoint from = quick.centreOf(box);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, from);
    // Fifteen moves, each 4 to the right and 2 up; y grows downwards, hence the minus. The release
    // repeats the last position, so it adds no distance of its own.
    for (int d = 4; d <= 60; d += 4) QTest::mouseMove(&quick.view(), from + QPoint(d, -d / 2));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, from + QPoint(60, -30));
    const Point moved = model->document().captions->style.center;
    EXPECT_GT(moved.x, centre.x + 0.05);
    EXPECT_LT(moved.y, centre.y);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(page.undoStack()->undoText(), "Change Captions");
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("CaptionHandles-moved")).isEmpty());

    // Pull the bottom-right corner away from the middle: the captions grow, one more step.
    QTest::qWait(200);
    auto* corner = quick.find("captionCorner3");
    ASSERT_TRUE(corner && corner->isVisible());
    // Counted afresh, as the first drag has already added its step.
    steps = undoSteps();
    const QPoint grab = quick.centreOf(corner);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, grab);
    for (int d = 4; d <= 40; d += 4) QTest::mouseMove(&quick.view(), grab + QPoint(d, d / 4));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, grab + QPoint(40, 10));
    EXPECT_GT(model->document().captions->style.size, 1.1);
    EXPECT_EQ(undoSteps(), steps + 1);
    // One undo takes back all ten moves of the corner and lands on the exact size from before the
    // drag.
    page.undoStack()->undo();
    EXPECT_EQ(model->document().captions->style.size, 1);

    // On another pane the handles are gone.
    quick.click(quick.find("rail_cursor"));
    // The box stays in the scene and is only hidden, so visibility is tested and not whether it
    // can be found.
    EXPECT_TRUE(waitFor([&] { return !quick.find("captionBox")->isVisible(); }, 1000));
}

}  // namespace
}  // namespace tessary::test
