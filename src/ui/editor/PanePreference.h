#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tessary {

// The editor inspector's shown pane as the view preference "editorPane" (in the user's settings),
// observed: the inspector's rail, the add menu and the caption handles read and write it through
// this one object, so each follows a choice made by another at once. GUI thread only.
class PanePreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY paneChanged)

public:
    static PanePreference& shared();
    static PanePreference* create(QQmlEngine*, QJSEngine*);

    // The stored raw value, "clip" when nothing is stored.
    QString pane() const;
    void setPane(const QString& pane);
    // The store was written elsewhere: notify when the value changed.
    void reload();

signals:
    void paneChanged();

private:
    PanePreference() = default;
    QString m_last;
};

} // namespace tessary
