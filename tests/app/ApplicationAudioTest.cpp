// The built application end to end, on the test display and the sound server's null sink: it
// opens its window at the default size, a second start only brings that window to the front
// (while it records, the recording's controls instead), and SIGTERM during a recording ends the
// process only once the movie and its sidecars are finished.
#include "support/MediaProbe.h"
#include "support/TimeScale.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace tessary {
namespace {

// The test's own connection to the display: finds the application's window, grabs it, stacks
// a window over it and types on the keyboard as a person would.
class Display {
public:
    Display() {
        m_c = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Display() { xcb_disconnect(m_c); }

    // The mapped top-level window titled `title`; 0 when there is none.
    xcb_window_t find(const QByteArray& title) {
        for (xcb_window_t w : children())
            if (viewable(w) && name(w) == title) return w;
        return 0;
    }
    QSize size(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        const QSize s = g ? QSize(g->width, g->height) : QSize();
        std::free(g);
        return s;
    }
    QImage grab(xcb_window_t w) {
        const QSize s = size(w);
        auto* reply = xcb_get_image_reply(m_c,
                                          xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, s.width(), s.height(), ~0u),
                                          nullptr);
        if (!reply) return {};
        QImage image(xcb_get_image_data(reply), s.width(), s.height(), QImage::Format_RGB32);
        image = image.copy();
        std::free(reply);
        return image;
    }
    // Position of `w` in the stacking order, bottom first; -1 when not a top-level window.
    int stackIndex(xcb_window_t w) {
        const auto list = children();
        const auto it = std::find(list.begin(), list.end(), w);
        return it == list.end() ? -1 : int(it - list.begin());
    }
    // A plain window covering the top-left of the screen.
    xcb_window_t cover() {
        const xcb_window_t w = xcb_generate_id(m_c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const std::uint32_t values[] = {screen->black_pixel};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 2000, 1200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_c, w);
        sync();
        return w;
    }
    void focus(xcb_window_t w) {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        sync();
    }
    // Presses `key` with Ctrl held.
    void ctrl(xcb_keysym_t key) {
        const xcb_keycode_t control = keycode(0xffe3), k = keycode(key);
        for (auto [type, code] :
             {std::pair{XCB_KEY_PRESS, control}, {XCB_KEY_PRESS, k}, {XCB_KEY_RELEASE, k}, {XCB_KEY_RELEASE, control}}) {
            xcb_test_fake_input(m_c, type, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
            sync();
            QTest::qWait(30);
        }
    }

private:
    std::vector<xcb_window_t> children() {
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        std::vector<xcb_window_t> list;
        if (!tree) return list;
        const xcb_window_t* c = xcb_query_tree_children(tree);
        list.assign(c, c + xcb_query_tree_children_length(tree));
        std::free(tree);
        return list;
    }
    bool viewable(xcb_window_t w) {
        auto* a = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return yes;
    }
    QByteArray name(xcb_window_t w) {
        auto* p = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                         nullptr);
        QByteArray text;
        if (p) text = QByteArray(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
        std::free(p);
        return text;
    }
    xcb_keycode_t keycode(xcb_keysym_t sym) {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* map = xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, std::uint8_t(count)),
                                                   nullptr);
        xcb_keycode_t found = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
                if (syms[i] == sym) found = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
            std::free(map);
        }
        return found;
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

class ApplicationAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        // A home and runtime folder of its own: its settings, recordings and instance lock.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) env.remove(var);
        env.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(tessary::test::scaled(5000));
        }
    }
    void launch(QProcess& process) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TESSARY_APPLICATION_PATH), {});
        ASSERT_TRUE(process.waitForStarted(tessary::test::scaled(10000)));
    }
    QStringList filesUnder(const QString& folder) {
        QStringList list;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            list << it.next();
        return list;
    }

    QTemporaryDir home, runtime;
    QProcessEnvironment env;
    QProcess app;
    Display display;
};

TEST_F(ApplicationAudioTest, StartsOnceAndFinishesTheRecordingBeforeSigtermEndsIt) {
    launch(app);
    xcb_window_t window = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = display.find("Brimvo Studio")) != 0; }, tessary::test::scaled(20000)))
        << app.readAll().toStdString();
    EXPECT_EQ(display.size(window), QSize(1380, 900));
    QTest::qWait(1500);  // the first frames are drawn
    QDir().mkpath("screenshots");
    const QImage shot = display.grab(window);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save("screenshots/Application.png"));

    // A second start: covered by another window, the running one comes back to the front and
    // the second process ends without a window of its own.
    const xcb_window_t cover = display.cover();
    ASSERT_GT(display.stackIndex(cover), display.stackIndex(window));
    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForFinished(tessary::test::scaled(15000)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.stackIndex(window) > display.stackIndex(cover); },
                                tessary::test::scaled(5000)));
    EXPECT_EQ(app.state(), QProcess::Running);

    // Ctrl+R records (after the countdown); SIGTERM while it records.
    display.focus(window);
    display.ctrl(0x72);  // r
    // The recorder creates the movie when the countdown is over; a loaded machine may take longer.
    const auto movieStarted = [&] {
        for (const QString& f : filesUnder(home.path()))
            if (f.endsWith(".mp4")) return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(movieStarted, tessary::test::scaled(30000))) << app.readAll().toStdString();
    // A second start while it records brings the take's controls forward: the main window, which
    // stepped aside for the take, stays hidden (it would be recorded).
    QProcess again;
    launch(again);
    ASSERT_TRUE(again.waitForFinished(tessary::test::scaled(15000)));
    QTest::qWait(1000);
    EXPECT_EQ(display.find("Brimvo Studio"), 0u) << "the main window came back during the take";
    QTest::qWait(1500);
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(tessary::test::scaled(60000)));
    const QString log = QString::fromUtf8(app.readAll());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("quit waits for the recording to be finished")) << log.toStdString();

    QStringList movies;
    for (const QString& f : filesUnder(home.path()))
        if (f.endsWith(".mp4")) movies << f;
    ASSERT_EQ(movies.size(), 1) << log.toStdString();
    const auto report = probe::ffprobe(movies[0], {"-show_format"});
    ASSERT_TRUE(report);
    EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
    EXPECT_GT(std::stod((*report)["format"]["duration"].get<std::string>()), 1.0);
    // Its sidecars: the screen's source movie and the recorded pointer and layout.
    const QString base = QFileInfo(movies[0]).completeBaseName();
    QStringList sidecars;
    for (const QString& f : filesUnder(home.path()))
        if (f != movies[0] && f.contains(base)) sidecars << f;
    EXPECT_GE(sidecars.size(), 2) << filesUnder(home.path()).join(", ").toStdString();
    const auto screen = std::find_if(sidecars.begin(), sidecars.end(),
                                     [](const QString& f) { return f.endsWith(".screen.mov"); });
    ASSERT_NE(screen, sidecars.end()) << sidecars.join(", ").toStdString();
    const auto screenReport = probe::ffprobe(*screen);
    ASSERT_TRUE(screenReport);
    EXPECT_EQ(probe::streamsOf(*screenReport, "video").size(), 1u);
}

}  // namespace
}  // namespace tessary
