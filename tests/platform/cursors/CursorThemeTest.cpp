/*
 * Checks how a desktop's pointer theme is found and how its pictures are loaded, against a private
 * X server. The fixture connects to that server and clears the pointer variables; apply() then
 * sets up one combination of environment, X resources and settings manager. desktopCursorTheme()
 * is given only the display's name and must find those settings, and its result is what
 * systemCursorImage() loads pictures from. Each lookup therefore has to come after apply(), which
 * returns once the server has taken the changes.
 */
#include "platform/cursors/CursorTheme.h"
#include "platform/cursors/SystemCursors.h"

#include "support/PrivateXServer.h"
#include "support/XSettingsBytes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xcursor/Xcursor.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tessary::test {
namespace {

// What a desktop may set, each source of the pointer theme at once; empty means unset.
struct ThemeSources {
    QByteArray environmentTheme;
    QByteArray environmentSize;
    QByteArray resources;  // the RESOURCE_MANAGER text
    // An empty list means that no manager owns the selection, not that a manager runs without
    // settings.
    std::vector<XSettingEntry> settingsManager;
};

// A desktop of the test's own: an X server whose resources and settings manager it sets, and
// the pointer variables of the environment, put back afterwards.
class CursorThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
        display = server.display().toLatin1();
        x = xcb_connect(display.constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for
        // separately.
        ASSERT_FALSE(xcb_connection_has_error(x));
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        for (const char* name : {"XCURSOR_THEME", "XCURSOR_SIZE", "XCURSOR_PATH"}) {
            // Only variables that were set are remembered, so that TearDown can leave the others
            // unset and not empty.
            if (qEnvironmentVariableIsSet(name)) saved[name] = qgetenv(name);
            qunsetenv(name);
        }
    }
    void TearDown() override {
        // Clearing comes before restoring, so a variable that only the test set does not outlive
        // it.
        for (const char* name : {"XCURSOR_THEME", "XCURSOR_SIZE", "XCURSOR_PATH"}) qunsetenv(name);
        for (const auto& [name, value] : saved) qputenv(name.c_str(), value);
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the connection may
        // not have been made yet.
        if (x) xcb_disconnect(x);
    }

    // The 0 lets the server create the atom if no client has used the name yet. A failed request
    // gives XCB_ATOM_NONE, and the reply is the caller's to free.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x,
                                                               xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name),
                                                               nullptr);
        xcb_atom_t a = XCB_ATOM_NONE;
        if (reply) a = reply->atom;
        std::free(reply);
        return a;
    }
    // The server handles one connection's requests in order, so an answer to this harmless
    // question means that the earlier ones have been carried out.
    void sync() { std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); }

    // Replaces every source, clearing those left empty, so that nothing from an earlier case leaks
    // into the next.
    void apply(const ThemeSources& sources) {
        for (const auto& [name, value] :
             {std::pair{"XCURSOR_THEME", sources.environmentTheme}, std::pair{"XCURSOR_SIZE", sources.environmentSize}}) {
            if (value.isEmpty()) qunsetenv(name);
            else qputenv(name, value);
        }
        const xcb_atom_t resources = atom("RESOURCE_MANAGER");
        if (sources.resources.isEmpty()) xcb_delete_property(x, root, resources);
        else
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, root, resources, XCB_ATOM_STRING, 8,
                                std::uint32_t(sources.resources.size()), sources.resources.constData());

        const xcb_atom_t selection = atom("_XSETTINGS_S0");
        if (sources.settingsManager.empty()) {
            // Naming no window as owner gives up the selection that an earlier case may have
            // taken.
            xcb_set_selection_owner(x, XCB_NONE, selection, XCB_CURRENT_TIME);
        } else {
            // The manager is an unmapped input-only window that exists to own the selection and
            // carry the settings property.
            const xcb_window_t manager = xcb_generate_id(x);
            xcb_create_window(x, XCB_COPY_FROM_PARENT, manager, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            const xcb_atom_t property = atom("_XSETTINGS_SETTINGS");
            const QByteArray data = XSettingsBytes().build(sources.settingsManager);
            // The settings are written before the selection is taken, so whoever finds the owner
            // finds its data too. The property's atom serves as its type as well.
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, manager, property, property, 8, std::uint32_t(data.size()),
                                data.constData());
            xcb_set_selection_owner(x, manager, selection, XCB_CURRENT_TIME);
        }
        // Without this wait a lookup from another connection could run before the server has seen
        // the changes.
        sync();
    }

    PrivateXServer server;
    QByteArray display;
    // Stays null until SetUp connects, which is what TearDown checks.
    xcb_connection_t* x = nullptr;
    xcb_window_t root = 0;
    std::map<std::string, QByteArray> saved;
};

TEST_F(CursorThemeTest, SourcesAreTrustedInOrder) {
    const std::vector<XSettingEntry> manager = {{"Gtk/CursorThemeName", std::string("Breeze")}, {"Gtk/CursorThemeSize", 48}};
    // The unrelated first line has to be passed over on the way to the two pointer entries.
    const QByteArray resources = "Xft.dpi:\t96\nXcursor.theme:\tDMZ-Black\nXcursor.size:\t40\n";
    struct Case {
        const char* label;
        ThemeSources sources;
        CursorTheme expected;
    };
    // Theme and size are settled separately: with only a theme in the resources, DMZ-Black comes
    // from there and 48 from the manager. Sizes of 0 and 100000 are both refused, which leaves 24.
    const Case cases[] = {
        {"nothing set: the default theme at 24", {}, {std::nullopt, 24}},
        {"settings manager", {{}, {}, {}, manager}, {"Breeze", 48}},
        {"resources before the settings manager", {{}, {}, resources, manager}, {"DMZ-Black", 40}},
        {"environment before both", {"Adwaita", "36", resources, manager}, {"Adwaita", 36}},
        {"theme and size each from its own source", {{}, {}, "Xcursor.theme:\tDMZ-Black\n", manager}, {"DMZ-Black", 48}},
        {"environment size with the manager's theme", {{}, "64", {}, manager}, {"Breeze", 64}},
        {"implausible sizes and wrongly typed names are ignored",
         {{}, {}, {}, {{"Gtk/CursorThemeName", 5}, {"Gtk/CursorThemeSize", 100000}}},
         {std::nullopt, 24}},
        {"an empty theme name is none",
         {{}, {}, {}, {{"Gtk/CursorThemeName", std::string()}, {"Gtk/CursorThemeSize", 0}}},
         {std::nullopt, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        apply(c.sources);
        const CursorTheme found = desktopCursorTheme(display.constData());
        EXPECT_EQ(found.name.value_or("(none)"), c.expected.name.value_or("(none)"));
        EXPECT_EQ(found.size, c.expected.size);
    }
}

// Without a display only the environment speaks.
TEST_F(CursorThemeTest, WithoutADisplayTheEnvironmentIsRead) {
    apply({"Adwaita", "32", {}, {}});
    // This display is expected to have no server, so the values can come only from the variables
    // that apply() has just set.
    const CursorTheme found = desktopCursorTheme(":4095");
    EXPECT_EQ(found.name.value_or("(none)"), "Adwaita");
    EXPECT_EQ(found.size, 32);
}

// Writes one cursor of a theme: a square of `pixels` pixels at nominal size `nominal`.
void writeThemeCursor(const QString& themes, const char* theme, const char* name, int pixels, int nominal, int xhot, int yhot) {
    const QString folder = themes + "/" + theme + "/cursors";
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(QDir().mkpath(folder));
    XcursorImage* image = XcursorImageCreate(pixels, pixels);
    // The nominal size is stored apart from the pixel dimensions, and libXcursor chooses among a
    // cursor's pictures by it.
    image->size = XcursorDim(nominal);
    image->xhot = XcursorDim(xhot);
    image->yhot = XcursorDim(yhot);
    // Pixels are 32-bit ARGB, so this is opaque black.
    for (int i = 0; i < pixels * pixels; ++i) image->pixels[i] = 0xff000000u;
    XcursorImages* images = XcursorImagesCreate(1);
    images->images[0] = image;
    // XcursorImagesCreate reserves room but starts the count at zero. Without this line no picture
    // would be saved, and the destroy call below would not free the image.
    images->nimage = 1;
    EXPECT_TRUE(XcursorFilenameSaveImages((folder + "/" + name).toLocal8Bit().constData(), images));
    XcursorImagesDestroy(images);
}

// The pointer pictures come from the theme the settings manager names, scaled to its size;
// a shape that theme lacks comes from the default theme.
TEST_F(CursorThemeTest, PointerPicturesFollowTheDesktopTheme) {
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    // Each theme gets a different shape, so a picture that is found shows which theme it came
    // from.
    writeThemeCursor(themes.path(), "Chosen", "left_ptr", 48, 48, 12, 20);
    writeThemeCursor(themes.path(), "default", "xterm", 32, 32, 16, 16);
    // libXcursor reads its search path once per process: set before any lookup here.
    qputenv("XCURSOR_PATH", themes.path().toLocal8Bit());
    // apply() leaves XCURSOR_PATH alone, so the folder set above stays in force until TearDown.
    apply({{}, {}, {}, {{"Gtk/CursorThemeName", std::string("Chosen")}, {"Gtk/CursorThemeSize", 24}}});

    const CursorTheme theme = desktopCursorTheme(display.constData());
    const auto arrow = systemCursorImage(SystemCursorShape::arrow, theme);
    ASSERT_TRUE(arrow.has_value());
    // The pixels are kept in full while the shown size and hot spot are scaled: 24 / 48 is one
    // half, so the hot spot 12, 20 becomes 6, 10.
    EXPECT_EQ(arrow->image.size(), QSize(48, 48));
    EXPECT_EQ(arrow->size, (Size{24, 24}));  // the theme's 48-pixel picture, shown at the desktop's 24
    EXPECT_EQ(arrow->hotSpot, (Point{6, 10}));

    // The chosen theme has no xterm, so the default theme's 32-pixel one is used, still at the
    // desktop's size: 24 / 32 is 0.75, which takes the hot spot from 16 to 12.
    const auto iBeam = systemCursorImage(SystemCursorShape::iBeam, theme);
    ASSERT_TRUE(iBeam.has_value());
    EXPECT_EQ(iBeam->size, (Size{24, 24}));
    EXPECT_EQ(iBeam->hotSpot, (Point{12, 12}));
    // Neither theme has a hand, so the result is empty and not some other shape.
    EXPECT_FALSE(systemCursorImage(SystemCursorShape::pointingHand, theme).has_value());
}

}  // namespace
}  // namespace tessary::test
