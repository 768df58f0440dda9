#include "platform/desktop/ScreenSaverInhibitor.h"

#include "support/EventWait.h"
#include "support/FakeScreenSaverService.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateXServer.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessary::test {
namespace {

const QString kApplication = QStringLiteral("Brimvo Studio");

class ScreenSaverBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(service.registerOn(bus.connect(QStringLiteral("screen-saver-service"))));
        client = bus.connect(QStringLiteral("screen-saver-client"));
        ASSERT_TRUE(client.isConnected());
    }
    ScreenSaverInhibitor::Options options() const { return {kApplication, client, std::nullopt}; }

    PrivateSessionBus bus;
    FakeScreenSaverService service;
    QDBusConnection client{QString()};
};

TEST_F(ScreenSaverBusTest, HoldInhibitsUntilReleased) {
    ScreenSaverInhibitor inhibitor(options());
    inhibitor.hold(QStringLiteral("Recording"));
    inhibitor.hold(QStringLiteral("Recording"));  // already held: no second inhibition
    ASSERT_TRUE(waitUntil([&] { return inhibitor.busInhibited(); }));
    ASSERT_EQ(service.active.size(), 1u);
    EXPECT_EQ(service.active.begin()->second.application, kApplication);
    EXPECT_EQ(service.active.begin()->second.reason, QStringLiteral("Recording"));
    EXPECT_EQ(service.inhibits, 1);

    inhibitor.release();
    EXPECT_FALSE(inhibitor.isHeld());
    ASSERT_TRUE(waitUntil([&] { return service.active.empty(); }));
    EXPECT_EQ(service.uninhibits, 1);
    EXPECT_EQ(service.unknownCookies, 0);
}

// A take cancelled at once: the inhibition granted after the release is given back, and a hold
// that follows keeps its own.
TEST_F(ScreenSaverBusTest, AnswerArrivingAfterReleaseIsGivenBack) {
    ScreenSaverInhibitor inhibitor(options());
    inhibitor.hold(QStringLiteral("Recording"));
    inhibitor.release();
    ASSERT_TRUE(waitUntil([&] { return service.inhibits == 1 && service.uninhibits == 1; }));
    EXPECT_TRUE(service.active.empty());
    EXPECT_FALSE(inhibitor.busInhibited());

    inhibitor.hold(QStringLiteral("first"));
    inhibitor.release();
    inhibitor.hold(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return service.inhibits == 3 && service.uninhibits == 2; }));
    ASSERT_TRUE(waitUntil([&] { return inhibitor.busInhibited(); }));
    ASSERT_EQ(service.active.size(), 1u);
    EXPECT_EQ(service.active.begin()->second.reason, QStringLiteral("second"));
    EXPECT_EQ(service.unknownCookies, 0);
}

TEST_F(ScreenSaverBusTest, DestroyingTheHolderReleases) {
    {
        ScreenSaverInhibitor inhibitor(options());
        inhibitor.hold(QStringLiteral("Recording"));
        ASSERT_TRUE(waitUntil([&] { return inhibitor.busInhibited(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return service.active.empty(); }));
    EXPECT_EQ(service.unknownCookies, 0);
}

// No screen saver on the bus, one that refuses, no bus at all: the recording goes on
// without the inhibition and nothing is left to give back.
TEST_F(ScreenSaverBusTest, MissingOrRefusingServiceLeavesNothingHeld) {
    service.refuses = true;
    ScreenSaverInhibitor refused(options());
    refused.hold(QStringLiteral("Recording"));
    ASSERT_TRUE(waitUntil([&] { return service.inhibits == 1; }));
    runEventsFor(50);
    EXPECT_TRUE(refused.isHeld());
    EXPECT_FALSE(refused.busInhibited());
    refused.release();

    bus.disconnect(QStringLiteral("screen-saver-service"));
    ScreenSaverInhibitor absent(options());
    absent.hold(QStringLiteral("Recording"));
    runEventsFor(200);
    EXPECT_FALSE(absent.busInhibited());
    absent.release();

    ScreenSaverInhibitor unconnected({kApplication, QDBusConnection(QStringLiteral("no such bus")), std::nullopt});
    unconnected.hold(QStringLiteral("Recording"));
    EXPECT_TRUE(unconnected.isHeld());
    EXPECT_FALSE(unconnected.busInhibited());
}

std::uint8_t x11SaverState(xcb_connection_t* c, xcb_window_t root) {
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root),
                                                                                nullptr);
    const std::uint8_t state = info ? info->state : 0xff;
    std::free(info);
    return state;
}

// On an X server of its own, whose screen saver starts after one idle second: held, it stays
// off past that second; released, it starts.
TEST(ScreenSaverX11Test, HoldSuspendsTheServersScreenSaver) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    const QByteArray display = server.display().toLatin1();
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    ScreenSaverInhibitor inhibitor({kApplication, QDBusConnection(QStringLiteral("no such bus")), display});
    inhibitor.hold(QStringLiteral("Recording"));
    ASSERT_TRUE(inhibitor.x11Suspended());

    xcb_request_check(c, xcb_set_screen_saver_checked(c, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT));
    runEventsFor(2500);  // the screen saver's timeout is a second at least: wait past it
    EXPECT_EQ(x11SaverState(c, root), XCB_SCREENSAVER_STATE_OFF);

    inhibitor.release();
    EXPECT_FALSE(inhibitor.x11Suspended());
    EXPECT_TRUE(waitUntil([&] { return x11SaverState(c, root) == XCB_SCREENSAVER_STATE_ON; }, 20000));
    xcb_disconnect(c);
}

}  // namespace
}  // namespace tessary::test

// The fake service's moc output compiles here, where its headers are parsed already.
#include "support/moc_FakeScreenSaverService.cpp"
