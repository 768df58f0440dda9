#include "UpdateFixture.h"
#include "support/TimeScale.h"

// The application's QML modules, imported once for the executable with its other window tests.
#include "app/QmlModules.h"
#include "support/Screenshot.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace tessary::test {
namespace {

using UpdateOverlayView = UpdateFixture;

// The overlay over a button-like area that counts the clicks reaching it.
constexpr auto kPage = R"(
import QtQuick
import Tessary.App
Rectangle {
    width: 900; height: 600; color: "#303040"
    property int clicks: 0
    Item {
        id: content
        anchors.fill: parent
        MouseArea { anchors.fill: parent; onClicked: content.parent.clicks++ }
        Text { anchors.centerIn: parent; text: "Page beneath"; color: "white"; font.pixelSize: 40 }
    }
    UpdateOverlay { objectName: "overlay"; updater: appUpdater; backdrop: content }
}
)";

QString textOf(QQuickItem* root, const char* name) {
    auto* item = root->findChild<QObject*>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

TEST_F(UpdateOverlayView, CoversTheWindowAndSwallowsClicksWhileDownloading) {
    // A download that never answers keeps the updater in its downloading phase until the server
    // drops it, however long a busy machine takes between the steps below.
    m_timeoutMs = 120000;
    const QByteArray archive = zipArchive(appEntries("Brimvo Studio", kId, 57));
    const QByteArray manifest = manifestFor(archive, "2.0", 57, kId, m_server.url("/update.zip"), &m_key);
    m_server.set("/update.zip", {200, {}, true});

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.rootContext()->setContextProperty(QStringLiteral("appUpdater"), &updater());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QTemporaryDir dir;
    QFile page(dir.filePath("Page.qml"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(kPage);
    page.close();
    view.setSource(QUrl::fromLocalFile(page.fileName()));
    ASSERT_EQ(view.status(), QQuickView::Ready)
        << (view.errors().isEmpty() ? "" : view.errors().first().toString().toStdString());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, tessary::test::scaled(30000)));
    QQuickItem* root = view.rootObject();
    auto* overlay = root->findChild<QQuickItem*>(QStringLiteral("overlay"));
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isVisible());

    // No update: clicks reach the page.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(450, 300));
    EXPECT_EQ(root->property("clicks").toInt(), 1);

    updater().install(*UpdateManifest::decode(manifest));
    ASSERT_TRUE(waitUntil([&] { return overlay->opacity() == 1.0; }));
    EXPECT_EQ(textOf(root, "updateTitle"), "Updating Brimvo Studio");
    EXPECT_EQ(textOf(root, "updateVersion"), "Version 2.0");
    EXPECT_EQ(textOf(root, "updateStatus"), "Downloading\u2026");
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(450, 300));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_FALSE(saveScreenshot(view, QStringLiteral("UpdateOverlay")).isEmpty());

    // The download fails: the overlay fades out and the page is usable again.
    m_server.set("/update.zip", {503, "gone"});
    m_server.dropStalled();
    ASSERT_TRUE(waitUntil([&] { return !overlay->isVisible(); }));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(450, 300));
    EXPECT_EQ(root->property("clicks").toInt(), 2);
}

}  // namespace
}  // namespace tessary::test
