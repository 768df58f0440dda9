#pragma once

#include "editor/EditorModel.h"

#include <QObject>
#include <QtQml/qqml.h>  // QML_FOREIGN needs the registration internals, not only the macros

namespace tessary {

// The editor model as the views name it (`required property EditorModel editor`): the one type
// through which they read the open edit and call its commands. The application and the tests
// open editors; QML never makes one.
struct EditorModelType {
    Q_GADGET
    QML_FOREIGN(tessary::EditorModel)
    QML_NAMED_ELEMENT(EditorModel)
    QML_UNCREATABLE("An editor is opened by the application.")
};

}  // namespace tessary
