#pragma once

#include "support/TimeScale.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <functional>
#include <string>

namespace tessary::test {

// A QML page written to a temporary file and shown in a view with the application's module
// import path, as the window shows it.
class QuickPage {
public:
    QuickPage() {
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    }

    QQuickView& view() { return m_view; }
    QQmlContext* context() { return m_view.rootContext(); }

    // Loads and shows the page; an empty string when it is up, else the first error.
    std::string show(const char* source, QSize size) {
        QFile page(m_dir.filePath(QStringLiteral("Page.qml")));
        if (!page.open(QIODevice::WriteOnly)) return "cannot write the page";
        page.write(source);
        page.close();
        m_view.resize(size);
        m_view.setSource(QUrl::fromLocalFile(page.fileName()));
        if (m_view.status() != QQuickView::Ready)
            return m_view.errors().isEmpty() ? "not ready" : m_view.errors().first().toString().toStdString();
        m_view.show();
        return QTest::qWaitForWindowExposed(&m_view, scaled(30000)) ? std::string() : "window not exposed";
    }

    QQuickItem* root() { return m_view.rootObject(); }
    // The first item (or object) of that name: in the visual tree, where repeaters put their
    // items, then among the QObject children.
    template <typename T = QQuickItem>
    T* find(const char* name) {
        if (!root()) return nullptr;
        if (auto* item = qobject_cast<T*>(findItem(m_view.contentItem(), QString::fromLatin1(name)))) return item;
        return root()->findChild<T*>(QString::fromLatin1(name));
    }
    static QQuickItem* findItem(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = findItem(child, name)) return found;
        return nullptr;
    }

    // The centre of an item in window coordinates.
    QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    // Waits for the layout first: an item just made visible is placed by its positioner only at
    // the next polish, and its centre would be a stale point over some other control.
    void click(QQuickItem* item) {
        QQuickTest::qWaitForPolish(&m_view, scaled(5000));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, centreOf(item));
    }

    // Waits until no page of the view is turning (items with a true "turning" property): a
    // click during a turn lands where the moving page is, not where it comes to rest.
    bool waitForTurns(int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return !turning(m_view.contentItem()); }, scaled(timeoutMs));
    }
    static bool turning(QQuickItem* from) {
        if (!from) return false;
        if (from->property("turning").toBool()) return true;
        for (QQuickItem* child : from->childItems())
            if (turning(child)) return true;
        return false;
    }

private:
    QTemporaryDir m_dir;
    QQuickView m_view;
};

// Generous by default: a loaded two-core machine is slow to load pages and first frames.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, scaled(timeoutMs));
}

}  // namespace tessary::test
