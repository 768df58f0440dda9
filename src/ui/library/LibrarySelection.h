#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The library page's multi-selection, shared by the page and its cards: whether selection mode
// is on and the paths of the picked recordings. One per page; GUI thread only.
class LibrarySelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library page owns its selection")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QStringList urls READ list NOTIFY urlsChanged)
    // Changes with every pick, so a card's binding re-reads contains() without copying the set.
    Q_PROPERTY(int revision READ revision NOTIFY urlsChanged)

public:
    explicit LibrarySelection(QObject* parent = nullptr) : QObject(parent) {}

    bool active() const { return m_active; }
    const QSet<QString>& urls() const { return m_urls; }
    QStringList list() const { return QStringList(m_urls.begin(), m_urls.end()); }
    Q_INVOKABLE bool contains(const QString& path) const { return m_urls.contains(path); }
    int revision() const { return m_revision; }

    // Turns selection mode on, then picks the path or lets it go.
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void start();
    // Selection mode off, and nothing picked.
    Q_INVOKABLE void finish();
    void replace(QSet<QString> paths);

signals:
    void activeChanged();
    void urlsChanged();

private:
    void setActive(bool active);

    bool m_active = false;
    QSet<QString> m_urls;
    int m_revision = 0;
};

}  // namespace tessary
