#pragma once

// The real main window QML over a studio on the fake engine and a manual clock, on the test
// display, with the shell and updater models it binds to. A test names the pages it shows
// (views.urls) and puts on the engine what those pages look up; items are found by object name
// and clicked where a person would click them.

#include "app/AppUpdater.h"
#include "app/MainWindowModel.h"
#include "app/UpdaterEnvironment.h"
#include "support/TimeScale.h"

#include "studio/StudioFixture.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

namespace tessary::test {

class MainWindowFixture : public StudioFixture {
protected:
    // Derived set-ups return at once when this one skips: check IsSkipped() after calling it.
    void SetUp() override {
        StudioFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
    }
    // The engine goes before everything its pages point at, hosts of derived fixtures included.
    void TearDown() override {
        qml.reset();
        shell.reset();
        updater.reset();
    }

    // A page written into the test's folder from `source`, shown as `name`.
    void standInPage(const QString& name, const QByteArray& source) {
        QFile f(dir.filePath(name + ".qml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
        views.urls[name] = QUrl::fromLocalFile(f.fileName());
    }

    // Starts the studio and opens the window on it, active. `expose` puts what the pages look up
    // on the engine's context before the window loads.
    QQuickWindow& open(const std::function<void(StudioModel&, QQmlContext&)>& expose = {}) {
        StudioModel& m = start();
        shell = std::make_unique<MainWindowModel>(m, *settings, clock, views, "1.0 (7)");
        UpdaterEnvironment env;
        env.settings = settings.get();
        updater = std::make_unique<AppUpdater>(env);
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImportPath("qrc:/qt/qml");
        if (expose) expose(m, *qml->rootContext());
        qml->setInitialProperties({{"studio", QVariant::fromValue(&m)},
                                   {"shell", QVariant::fromValue(shell.get())},
                                   {"updater", QVariant::fromValue(updater.get())}});
        qml->load(QUrl("qrc:/qt/qml/Tessary/App/qml/MainWindow.qml"));
        EXPECT_FALSE(qml->rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(qml->rootObjects().value(0));
        EXPECT_TRUE(window);
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, tessary::test::scaled(30000)));
        return *window;
    }

    // Walks the visual tree: delegates of repeaters are found there, not among QObject children.
    static QQuickItem* find(QQuickItem* in, const QString& name) {
        if (in->objectName() == name) return in;
        for (QQuickItem* child : in->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(QQuickWindow& w, const QString& name) {
        return find(w.contentItem()->parentItem() ? w.contentItem()->parentItem() : w.contentItem(), name);
    }

    // Clicks the middle of `target`, then lets the clock and the window catch up.
    void click(QQuickWindow& w, QQuickItem* target) {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&w, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    void click(QQuickWindow& w, const QString& name) {
        QQuickItem* target = item(w, name);
        ASSERT_TRUE(target) << name.toStdString();
        click(w, target);
    }
    void settle() {
        clock.settle();
        QTest::qWait(30);
        clock.settle();
    }

    MainWindowModel::Views views;
    std::unique_ptr<MainWindowModel> shell;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<QQmlApplicationEngine> qml;
};

}  // namespace tessary::test
