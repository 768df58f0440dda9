#pragma once

#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "ui/editor/inspector/InspectorShell.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace tessary {

// The editor inspector's column state over the open edit: the rail's panes, the shown pane
// with its heading and page tabs, the page shown in each pane, the edited marks and the
// directions of the last pane and page turns. It writes nothing into the edit; its only writes
// to the model clear the five timeline selections. The pane last chosen in the rail is kept in
// the editor's settings store under "editorPane". GUI thread only.
class EditorInspector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    Q_PROPERTY(QVariantList panes READ paneList NOTIFY changed)
    Q_PROPERTY(QString pane READ paneName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabList NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(QVariantMap edited READ edited NOTIFY changed)
    Q_PROPERTY(bool somethingSelected READ somethingSelected NOTIFY changed)
    Q_PROPERTY(bool canDeselect READ canDeselect NOTIFY changed)
    Q_PROPERTY(bool forward READ forward NOTIFY changed)
    Q_PROPERTY(bool pageForward READ pageForward NOTIFY changed)
    // The selected items as maps of their stored form; undefined while none is selected.
    Q_PROPERTY(QVariant selectedZoom READ selectedZoom NOTIFY changed)
    Q_PROPERTY(QVariant selectedClip READ selectedClip NOTIFY changed)
    // The edit's camera look (the neutral look when it has none) and its name.
    Q_PROPERTY(QVariantMap look READ look NOTIFY changed)
    Q_PROPERTY(QString lookTitle READ lookTitle NOTIFY changed)
    // Whether the recording keeps where its camera was (older ones do not).
    Q_PROPERTY(bool hasCameraTrack READ hasCameraTrack NOTIFY changed)
    // The editor's settings store, where the look picker keeps the saved looks; none without an editor.
    Q_PROPERTY(tessary::Settings* store READ store NOTIFY changed)

public:
    explicit EditorInspector(QObject* parent = nullptr);

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);

    EditorPane pane() const;
    QString paneName() const { return InspectorShell::name(pane()); }
    QVariantList paneList() const;
    QString title() const;
    QString subtitle() const;
    QVariantList tabList() const;
    int page() const;
    QVariantMap edited() const;
    bool somethingSelected() const { return selection().any(); }
    // Esc deselects while something is selected, except in cut mode (Esc stops cutting there).
    bool canDeselect() const;
    bool forward() const { return m_forward; }
    bool pageForward() const { return m_pageForward; }

    // A pane chosen in the rail: leaves the clip pane (clearing the selection) and is stored.
    Q_INVOKABLE void selectPane(const QString& name);
    // A page tab chosen in the shown pane.
    Q_INVOKABLE void selectTab(int index);
    // Clears every timeline selection.
    Q_INVOKABLE void deselect();

    QVariant selectedZoom() const;
    // {id, start, end, speed, removed, length}: length is the clip's share of the output.
    QVariant selectedClip() const;
    QVariantMap look() const;
    QString lookTitle() const;
    bool hasCameraTrack() const { return m_editor && m_editor->cameraTrack().has_value(); }
    // The zoom at another scale, its focus moved so the zoomed area stays inside the frame.
    Q_INVOKABLE QVariantMap zoomAtScale(const QVariantMap& zoom, double scale) const;
    // The speed menu: [{speed, label, divider}] with the clip's own speed first when the menu
    // lacks it, a divider before the second and third groups.
    Q_INVOKABLE QVariantList speedEntries(double current) const;
    Q_INVOKABLE static QString clock(double seconds);
    // Where the chosen pane is kept: the editor's settings store; without one nothing is kept.
    Settings* store() const { return m_editor ? m_editor->settings() : nullptr; }

signals:
    void changed();

private:
    InspectorShell::Selection selection() const;
    std::vector<EditorPane> rail() const;
    std::optional<EditorPane> stored() const;

    QPointer<EditorModel> m_editor;
    std::map<EditorPane, int> m_pages;
    bool m_forward = true;
    bool m_pageForward = true;
};

}  // namespace tessary
