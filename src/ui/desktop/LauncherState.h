#pragma once

#include "studio/DesktopTarget.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// What the desktop launcher is picking now, the target that would be recorded, and whether an
// area is being drawn, moved or resized. Created by the launcher and shared with the recorder
// bar and every pick overlay. GUI thread.
class LauncherState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The launcher owns its state")
    Q_PROPERTY(QString pick READ pickName NOTIFY pickChanged)
    Q_PROPERTY(QVariantMap target READ targetMap NOTIFY targetChanged)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY targetChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)

public:
    enum class Pick { none, display, window, area };

    explicit LauncherState(QObject* parent = nullptr) : QObject(parent) {}

    Pick pick() const { return m_pick; }
    void setPick(Pick pick);
    const std::optional<DesktopTarget>& target() const { return m_target; }
    void setTarget(std::optional<DesktopTarget> target);
    bool dragging() const { return m_dragging; }
    void setDragging(bool on);

    QString pickName() const { return name(m_pick); }
    bool hasTarget() const { return m_target.has_value(); }
    // The target for the views: kind ("display", "window", "area"), displayID, windowID, x, y,
    // width, height (global), app, pid; empty without a target.
    QVariantMap targetMap() const;

    static QString name(Pick pick);
    static std::optional<Pick> pickNamed(const QString& name);

signals:
    void pickChanged();
    void targetChanged();
    void draggingChanged();

private:
    Pick m_pick = Pick::none;
    std::optional<DesktopTarget> m_target;
    bool m_dragging = false;
};

}  // namespace tessary
