// The player, the export and the edit preview draw one edit alike: each fills its render state
// from the same document, on a camera recording and on a desktop recording.
#include "EditorFixture.h"

#include "render/EditPreview.h"
#include "render/LookState.h"

using namespace tessary;
using namespace tessary::editortest;

namespace {

struct LookCase {
    const char* what;
    void (*change)(EditDocument&);
    bool desktopOnly = false;  // drawn on desktop recordings only
};

// One picture setting changed per case, and all of them at once in the last.
const LookCase lookCases[] = {
    {"camera look",
     [](EditDocument& d) {
         d.look = CameraLook{};
         d.look->brightness = 0.3;
     }},
    {"divider",
     [](EditDocument& d) {
         d.divider = DividerSettings{};
         d.divider->style = DividerStyle::line;
     }},
    {"zoom",
     [](EditDocument& d) {
         d.zooms = std::vector<ZoomRegion>{{Uuid::create(), 0.1, 0.6, 1.6, {0.3, 0.4}, {}}};
     }},
    {"pointer",
     [](EditDocument& d) {
         d.cursor = CursorSettings{};
         d.cursor->size = 2.5;
     }},
    {"captions",
     [](EditDocument& d) {
         d.captions = Captions{{CaptionWord{Uuid::create(), "hello", 0.1, 0.5}}, "en", {}, true};
     }},
    {"fullscreen",
     [](EditDocument& d) {
         d.fullscreens = std::vector<LayoutRegion>{{Uuid::create(), 0.2, 0.8, FullscreenTarget::screen}};
     }},
    {"scene",
     [](EditDocument& d) {
         d.scenes = std::vector<SceneRegion>{{Uuid::create(), 0.1, 0.9, SceneKind::tilt}};
     }},
    {"transition",
     [](EditDocument& d) {
         d.zooms = std::vector<ZoomRegion>{};  // a preview is made only for a picture edit
         d.transitions = std::vector<CutTransition>{
             {Uuid::create(), CutTransition::Place::start, {}, TransitionKind::whip, 0.4}};
     }},
    {"desktop style",
     [](EditDocument& d) {
         d.desktop = DesktopStyle{};
         d.desktop->cornerRadius = 40;
     },
     true},
    {"everything",
     [](EditDocument& d) {
         for (const LookCase* c = lookCases; std::string_view(c->what) != "everything"; ++c) c->change(d);
     }},
};

}  // namespace

TEST(LookState, PlayerExportAndPreviewDrawOneDocumentAlike) {
    for (const bool desktop : {false, true}) {
        for (const LookCase& c : lookCases) {
            SCOPED_TRACE(std::string(c.what) + (desktop ? " on a desktop recording" : " on a camera recording"));
            std::optional<Recording> camera;
            std::optional<DesktopRecording> screen;
            const Recording* r = desktop ? static_cast<const Recording*>(&screen.emplace(1.0)) : &camera.emplace(1);
            EditDocument document(r->duration);
            c.change(document);
            ASSERT_TRUE(EditStore::save(document, r->movie).ok());

            Editor e(*r);
            ASSERT_EQ(e->isDesktop(), desktop);
            ASSERT_EQ(e->document(), document) << "the stored edit is opened";
            const LookState player = e->lookBox()->lookState();
            if (desktop || !c.desktopOnly) {
                EXPECT_NE(player, LookState::of(EditDocument(r->duration), e->sources())) << "the setting shows";
            }
            EXPECT_EQ(player.desktop.has_value(), desktop);

            EXPECT_EQ(e->exportLookBox(e->document())->lookState(), player);

            auto preview = EditPreview::make(r->movie);
            ASSERT_TRUE(preview);
            LookState previewed = preview->state->lookState();
            // Previews show single frames: never a transition.
            EXPECT_TRUE(previewed.transitions.empty());
            previewed.transitions = player.transitions;
            EXPECT_EQ(previewed, player);
        }
    }
}
