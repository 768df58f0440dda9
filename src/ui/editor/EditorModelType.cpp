#include "ui/editor/EditorModelType.h"

// The type's moc output (its QML registration data) compiles in the library's batch.
#include "moc_EditorModelType.cpp"
