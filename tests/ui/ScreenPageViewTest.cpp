// The screen page's source lists with a window of another process on the test display (its
// own icon on the app tile and the window row), and the page in desktop mode, where the desktop
// background controls stand in place of the dual layout and write the studio's style.
#include "StudioPageFixture.h"
#include "platform/devices/PortalScreenCapture.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"
#include "support/WaylandSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_DesktopPlugin)

namespace tessary::test {
namespace {

constexpr auto kScreenPageInspector = R"(
import QtQuick
import Tessary.Ui.Studio
InspectorView { objectName: "inspector"; width: 370; height: 900; page: studioPage }
)";

using ScreenPageView = StudioPageFixture;

QQuickItem* findNamed(QQuickItem* from, const QString& name) { return QuickPage::findItem(from, name); }

// Scrolls the page holding `item` until the item is in view.
void scrollTo(QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double most = std::max(0.0, p->property("contentHeight").toDouble() - p->height());
        p->setProperty("contentY", std::clamp(y - 40, 0.0, most));
        QTest::qWait(50);
        return;
    }
}

// The colour the window shows at the centre of an item.
QColor shownAt(QuickPage& q, QQuickItem* item) {
    const QImage shot = q.view().grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) * q.view().devicePixelRatio();
    return shot.pixelColor(centre.toPoint());
}

bool isOrange(const QColor& c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 60; }

TEST_F(ScreenPageView, AppTilesAndWindowRowsShowTheApplicationsOwnIcon) {
    // A window of another process with a 16 × 16 orange icon, and a process with no window.
    QProcess window, windowless;
    window.start(QStringLiteral(TESSARY_TEST_WINDOW), {"Icon Window", "IconApp", "200", "200", "600", "400", "ff8000"});
    windowless.start(QStringLiteral("sleep"), {"60"});
    ASSERT_TRUE(window.waitForStarted() && windowless.waitForStarted());
    auto stop = qScopeGuard([&] {
        window.kill();
        windowless.kill();
        window.waitForFinished();
        windowless.waitForFinished();
    });

    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return quick.find("kind_app") != nullptr; }, 2000));
    // The page turns in: its controls are clicked once they stand where they are drawn.
    ASSERT_TRUE(waitUntilSettled(quick.find("kind_app")));
    quick.click(quick.find("kind_app"));
    QQuickItem* tile = nullptr;
    const bool listed = waitFor(
        [&] {
            if (!(tile = quick.find("app_aIconApp"))) quick.click(quick.find("refreshSources"));
            return tile != nullptr;
        },
        15000);
    ASSERT_TRUE(listed) << model->screenOptions().size() << " sources";

    // The tile shows the process's own icon, not the generic symbol.
    auto* tileIcon = findNamed(tile, QStringLiteral("appIconPicture"));
    ASSERT_TRUE(tileIcon);
    ASSERT_TRUE(waitFor([&] { return tileIcon->property("hasImage").toBool(); }, 8000));
    QTest::qWait(100);
    EXPECT_TRUE(isOrange(shownAt(quick, tileIcon))) << shownAt(quick, tileIcon).name().toStdString();
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-apps")).isEmpty());

    // Its window's row shows the same icon.
    ASSERT_TRUE(waitUntilSettled(quick.find("kind_window")));
    quick.click(quick.find("kind_window"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const ScreenOption& o : model->screenOptions())
                if (o.kind == ScreenOption::Kind::window && o.title == QLatin1String("Icon Window"))
                    row = quick.find(("window_" + o.id).toLatin1().constData());
            return row != nullptr;
        },
        5000));
    auto* rowIcon = findNamed(row, QStringLiteral("appIconPicture"));
    ASSERT_TRUE(rowIcon);
    ASSERT_TRUE(waitFor([&] { return rowIcon->property("hasImage").toBool(); }, 8000));
    QTest::qWait(100);
    EXPECT_TRUE(isOrange(shownAt(quick, rowIcon))) << shownAt(quick, rowIcon).name().toStdString();
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-windows")).isEmpty());

    // A process without a window, and no process at all, keep the generic symbol.
    QQmlComponent fallback(quick.view().engine());
    fallback.setData(R"(
import QtQuick
import Tessary.Ui.Studio
Row { AppIcon { objectName: "windowless"; size: 34 } AppIcon { objectName: "none"; size: 34 } }
)",
                     QUrl());
    std::unique_ptr<QObject> icons(fallback.create());
    ASSERT_TRUE(icons) << fallback.errorString().toStdString();
    auto* windowlessIcon = icons->findChild<QQuickItem*>("windowless");
    windowlessIcon->setProperty("processID", int(windowless.processId()));
    QTest::qWait(1500);
    for (const char* name : {"windowless", "none"}) {
        auto* icon = icons->findChild<QQuickItem*>(name);
        EXPECT_FALSE(icon->property("showsIcon").toBool()) << name;
    }
}

TEST_F(ScreenPageView, DesktopModeShowsTheBackgroundControlsInPlaceOfTheLayout) {
    // Desktop mode stays while the launcher's bar is up.
    model->setLauncherState(true, true);
    page.setMode(QStringLiteral("desktop"));
    ASSERT_EQ(page.mode(), "desktop");
    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return quick.find("desktopBackground") != nullptr; }, 2000));
    QTest::qWait(400);  // the page's turn
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-desktop")).isEmpty());

    auto* controls = quick.find("desktopBackground");
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(quick.find("layoutSection")->isVisible());
    EXPECT_TRUE(quick.find("showPointer")->isVisible());

    // A choice in the controls becomes the studio's desktop style, every other field kept.
    const DesktopStyle before = model->layout().desktop;
    auto* gradient = findNamed(controls, QStringLiteral("kind_gradient"));
    ASSERT_TRUE(gradient);
    scrollTo(gradient);
    quick.click(gradient);
    ASSERT_TRUE(waitFor(
        [&] {
            return findNamed(controls, QStringLiteral("gradient_ocean")) &&
                   findNamed(controls, QStringLiteral("gradient_ocean"))->isVisible();
        },
        2000));
    auto* ocean = findNamed(controls, QStringLiteral("gradient_ocean"));
    scrollTo(ocean);
    quick.click(ocean);
    DesktopStyle expected = before;
    expected.backgroundKind = BackgroundKind::gradient;
    expected.background = DesktopBackground::ocean;
    EXPECT_EQ(model->layout().desktop, expected);
    EXPECT_EQ(model->layout().mode, CaptureMode::desktop);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-desktop-gradient")).isEmpty());

    // Back in dual mode the layout section returns and the controls go.
    model->setLauncherState(true, false);
    page.setMode(QStringLiteral("dual"));
    ASSERT_TRUE(waitFor([&] { return quick.find("layoutSection")->isVisible(); }, 2000));
    EXPECT_FALSE(controls->isVisible());
}

// The page on a Wayland session: the desktop's picker chose the screen, which the page shows
// with its size and offers to choose again; what Wayland does not allow is said, not offered.
class WaylandScreenPageView : public StudioPageFixture {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        session = std::make_unique<WaylandSession>();
        TESSARY_REQUIRE_WAYLAND_SESSION(*session);
        PortalScreenCaptureOptions options;
        options.bus = session->bus();
        options.loadRestoreToken = [this] { return token; };
        options.saveRestoreToken = [this](const std::string& t) { token = t; };
        screens = makePortalScreenCaptureService(options);
        StudioPageFixture::SetUp();
    }
    std::unique_ptr<WaylandSession> session;
    std::string token;
};

TEST_F(WaylandScreenPageView, TheChosenScreenChooseAgainAndWhatWaylandDoesNotAllow) {
    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return model->screenChosenInPicker() && !model->screenOptions().empty(); }, 30000));
    QTest::qWait(400);  // the page's turn
    // The chosen screen with its size; no lists of apps or windows to pick from.
    ASSERT_EQ(model->screenOptions().size(), 1u);
    EXPECT_EQ(model->screenOptions()[0].title, QStringLiteral("Chosen display"));
    EXPECT_EQ(model->screenOptions()[0].subtitle, QStringLiteral("1280 × 720"));
    EXPECT_FALSE(quick.find("kind_app")->isVisible());
    EXPECT_FALSE(quick.find("kind_window")->isVisible());
    QQuickItem* again = quick.find("chooseAgain");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    // Our own windows stay in frame, and the desktop draws the pointer: both said.
    QQuickItem* hide = quick.find("hideSelf");
    ASSERT_TRUE(hide);
    EXPECT_FALSE(hide->isEnabled());
    EXPECT_FALSE(hide->property("checked").toBool());
    EXPECT_TRUE(hide->property("subtitle").toString().contains("cannot be kept out"))
        << hide->property("subtitle").toString().toStdString();
    EXPECT_TRUE(quick.find("showPointer")->property("subtitle").toString().contains("cannot be restyled"));
    scrollTo(hide);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-wayland")).isEmpty());

    // "Choose again" shows the desktop's picker once more, and the page and the stream follow
    // the new choice: the same display again (which may keep its identifier), holding still and
    // then changing, then a second display of another size.
    ASSERT_EQ(session->pickerShown(), 1);
    // The screen holds still: the stream still shows it, though the page's still took the
    // compositor's one picture before the stream started.
    ASSERT_TRUE(waitFor([&] { return !engine->screen().latest().isNull(); }, 30000));
    struct Case {
        const char* what;
        bool changes;  // the screen changes now and then, as a desktop does; else it holds still
    };
    int picked = 1;
    for (const Case& c : {Case{"the same display chosen again, holding still", false},
                          Case{"the same display chosen again, changing", true}}) {
        SCOPED_TRACE(c.what);
        const Frame before = engine->screen().latest();
        scrollTo(again);
        quick.click(again);
        ASSERT_TRUE(waitFor([&] { return session->pickerShown() == picked + 1; }, 30000));
        ++picked;
        QElapsedTimer sinceChange;
        sinceChange.start();
        bool shade = false;
        ASSERT_TRUE(waitFor(
            [&] {
                const Frame latest = engine->screen().latest();
                if (!latest.isNull() && !latest.sharesMemoryWith(before) && model->captureRunning()) return true;
                if (c.changes && sinceChange.elapsed() > 1000) {
                    shade = !shade;
                    session->swaymsg({QStringLiteral("output HEADLESS-1 bg %1 solid_color")
                                          .arg(shade ? QStringLiteral("#204061") : QStringLiteral("#204060"))});
                    sinceChange.restart();
                }
                return false;
            },
            30000))
            << "no picture of the display chosen again: " << model->screenErrorText().toStdString();
        ASSERT_EQ(model->screenOptions().size(), 1u);
        EXPECT_EQ(model->screenOptions()[0].subtitle, QStringLiteral("1280 × 720"));
        QQuickItem* card = QuickPage::findItem(quick.root(), QStringLiteral("display_") + model->screenOptions()[0].id);
        ASSERT_TRUE(card);
        QQuickItem* picture = QuickPage::findItem(card, QStringLiteral("picture"));
        ASSERT_TRUE(picture);
        EXPECT_TRUE(waitFor([&] { return card->isVisible() && picture->property("hasImage").toBool(); }, 10000));
        EXPECT_TRUE(model->screenErrorText().isEmpty()) << model->screenErrorText().toStdString();
        // The display's own picture: its background at the centre.
        const QImage shown = engine->screen().latest().image();
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_EQ(centre.red(), 0x20) << centre.name().toStdString();
        EXPECT_EQ(centre.green(), 0x40) << centre.name().toStdString();
        EXPECT_FALSE(
            saveScreenshot(quick.view(),
                           QStringLiteral("ScreenPage-wayland-same-chosen-again-%1").arg(c.changes ? "changing" : "still"))
                .isEmpty());
    }
    const QString second = session->addOutput(QStringLiteral("800x600"), QStringLiteral("#802020"));
    ASSERT_FALSE(second.isEmpty());
    session->setPickerAnswer(second);
    scrollTo(again);
    quick.click(again);
    ASSERT_TRUE(waitFor([&] { return session->pickerShown() == picked + 1; }, 30000));
    ASSERT_TRUE(waitFor(
        [&] {
            return model->screenOptions().size() == 1 && model->screenOptions()[0].subtitle == QStringLiteral("800 × 600");
        },
        30000));
    // The new screen changes now and then, as a desktop does (the still-screen roads have tests
    // of their own): what is checked here is that the page and the stream follow the choice.
    QElapsedTimer sinceChange;
    sinceChange.start();
    bool shade = false;
    ASSERT_TRUE(waitFor(
        [&] {
            const Frame latest = engine->screen().latest();
            if (latest.width() == 800 && latest.height() == 600) return model->captureRunning();
            if (sinceChange.elapsed() > 1000) {
                shade = !shade;
                session->swaymsg({QStringLiteral("output %1 bg %2 solid_color")
                                      .arg(second, shade ? QStringLiteral("#802021") : QStringLiteral("#802020"))});
                sinceChange.restart();
            }
            return false;
        },
        30000));
    EXPECT_FALSE(token.empty());
}

TEST_F(WaylandScreenPageView, ARefusedPickerSaysWhatHappenedAndChoosingAgainRecovers) {
    // The user closes the desktop's picker without choosing.
    session->setPickerAnswer(QString());
    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return model->screenUnavailable(); }, 30000)) << "the refused picker's answer";
    QTest::qWait(400);  // the page's turn
    // The picker's own words (a refusal, or the back-end's failure to share), not a privacy
    // setting; the sources and "Choose again" stay.
    const QString said = model->screenErrorText();
    EXPECT_TRUE(said == QString::fromUtf8(deviceErrorMessage(DeviceErrorCode::sharingRefused)) ||
                said == QString::fromUtf8(deviceErrorMessage(DeviceErrorCode::captureFailed)))
        << said.toStdString();
    EXPECT_NE(model->screenAccess(), AccessState::denied);
    QQuickItem* error = quick.find("screenError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), said);
    QQuickItem* again = quick.find("chooseAgain");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    const QVariantMap card = page.permission(QStringLiteral("screen"));
    EXPECT_TRUE(card.value("needed").toBool());
    EXPECT_EQ(card.value("message").toString(), said);
    EXPECT_FALSE(card.value("button").toBool());
    EXPECT_FALSE(card.value("message").toString().contains("Privacy"));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-wayland-refused")).isEmpty());

    // Record: no blank take; the reason is the toast.
    OutputSettings o = model->output();
    o.countdown = false;
    model->setOutput(o);
    model->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return model->toast().has_value(); }, 30000)) << "the refused take's toast";
    EXPECT_TRUE(model->recordingState().isIdle());
    EXPECT_TRUE(model->toast()->message.contains(said)) << model->toast()->message.toStdString();

    // This time the user chooses the display: the message goes and the stream runs.
    session->setPickerAnswer(QStringLiteral("HEADLESS-1"));
    quick.click(again);
    ASSERT_TRUE(waitFor([&] { return !model->screenUnavailable() && !engine->screen().latest().isNull(); }, 30000))
        << "the stream of the display chosen again: " << model->screenErrorText().toStdString();
    EXPECT_FALSE(page.permission(QStringLiteral("screen")).value("needed").toBool());
    ASSERT_TRUE(waitFor([&] { return !error->isVisible(); }, 5000)) << "the message to go";
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-wayland-chosen-again")).isEmpty());
}

// The desktop's sharing back-end failing while its picker is open after "Choose again" is said
// as it is, not taken for screen recording being off, and "Choose again" stays to try once more.
TEST_F(WaylandScreenPageView, ChoosingAgainWhenTheDesktopsSharingFailsSaysSoAndOffersAnotherTry) {
    ASSERT_EQ(quick.show(kScreenPageInspector, {370, 900}), "");
    ASSERT_TRUE(waitFor([&] { return model->screenChosenInPicker() && !model->screenOptions().empty(); }, 30000))
        << "the first choice on the page";
    QQuickItem* again = quick.find("chooseAgain");
    ASSERT_TRUE(again);
    ASSERT_TRUE(session->holdPicker());
    scrollTo(again);
    quick.click(again);
    ASSERT_TRUE(waitFor([&] { return session->pickerShown() == 2; }, 30000)) << "the picker shown again";
    ASSERT_TRUE(session->endScreenSharing());
    ASSERT_TRUE(waitFor([&] { return !model->screenErrorText().isEmpty(); }, 60000)) << "the failure on the page";
    EXPECT_EQ(model->screenErrorText(), QString::fromStdString(DeviceError{DeviceErrorCode::sharingFailed, {}}.message()));
    EXPECT_NE(model->screenAccessName(), QStringLiteral("denied"));
    EXPECT_TRUE(model->screenOptions().empty());
    ASSERT_TRUE(waitFor([&] { return quick.find("sourceSection")->isVisible() && again->isVisible(); }, 10000))
        << "\"Choose again\" on the page";
    EXPECT_TRUE(again->isEnabled());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ScreenPage-wayland-sharing-failed")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
