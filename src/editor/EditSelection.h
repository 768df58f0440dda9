#pragma once

#include "platform/core/Uuid.h"

#include <QObject>

#include <optional>

namespace tessary {

// What is selected on the timeline: a clip, or one zoom, fullscreen region, layout region
// (scene) or transition. Holding one kind clears the others (keepOnly); which selection follows
// an edit, and where the playhead goes, EditorModel decides. Every setter notifies only on a
// real change. GUI thread only.
class EditSelection : public QObject {
    Q_OBJECT

public:
    enum class Kind { clip, zoom, layout, scene, transition };

    using QObject::QObject;

    std::optional<Uuid> clip() const { return m_ids[int(Kind::clip)]; }
    std::optional<Uuid> zoom() const { return m_ids[int(Kind::zoom)]; }
    std::optional<Uuid> layout() const { return m_ids[int(Kind::layout)]; }
    std::optional<Uuid> scene() const { return m_ids[int(Kind::scene)]; }
    std::optional<Uuid> transition() const { return m_ids[int(Kind::transition)]; }
    std::optional<Uuid> id(Kind kind) const { return m_ids[int(kind)]; }

    // Sets one kind's selection; true when it changed.
    bool set(Kind kind, std::optional<Uuid> id);
    // Clears every kind but `kind`.
    void keepOnly(Kind kind);

signals:
    void clipChanged();
    void zoomChanged();
    void layoutChanged();
    void sceneChanged();
    void transitionChanged();

private:
    std::optional<Uuid> m_ids[5];
};

}  // namespace tessary
