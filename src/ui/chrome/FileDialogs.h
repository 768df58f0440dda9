#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// Opens the file dialogs of the views (QtQuick.Dialogs FileDialog) only where they can be built.
// Where the desktop offers no native dialog, Qt builds its own from QML, and that QML needs
// modules a system may lack (Qt.labs.folderlistmodel); opening it then crashes inside Qt. So the
// dialog's QML is compiled once per engine first, as Qt compiles it: when it does not load, open() opens nothing,
// logs why and returns false, and the view shows `unavailableMessage` instead.
//
// One instance per QML engine (the `FileDialogs` singleton). GUI thread only.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString unavailableMessage READ unavailableMessage CONSTANT)

public:
    explicit FileDialogs(QObject* parent = nullptr) : QObject(parent) {}

    // Opens `dialog`; false (nothing opened) when no file dialog can be built in its engine.
    Q_INVOKABLE bool open(QObject* dialog);
    static QString unavailableMessage();

private:
    std::optional<bool> m_loads;  // whether Qt's own dialog compiled in this engine
};

}  // namespace tessary
