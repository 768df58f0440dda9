#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tessary {

class EditorModel;
class Settings;

// The editor inspector's shown pane as the view preference "editorPane" (in the open editor's
// settings store), observed: the inspector's rail, the add menu and the caption handles read and
// write it through this one object, so each follows a choice made by another at once. GUI thread
// only.
class PanePreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY paneChanged)

public:
    static PanePreference& shared();
    static PanePreference* create(QQmlEngine*, QJSEngine*);

    // The open editor, whose settings store keeps the preference; set by the views that show
    // it. Without an editor or a store the pane is "clip" and nothing is kept.
    void setEditor(EditorModel* editor);
    // The stored raw value, "clip" when nothing is stored.
    QString pane() const;
    void setPane(const QString& pane);
    // The store was written elsewhere: notify when the value changed.
    void reload();

signals:
    void paneChanged();

private:
    PanePreference() = default;
    Settings* store() const;

    QPointer<EditorModel> m_editor;
    QString m_last;
};

}  // namespace tessary
