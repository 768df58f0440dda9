#pragma once

#include "platform/core/Result.h"
#include "platform/files/Files.h"

#include <QString>

namespace tessary::files {

// Moves a file or folder to the user's freedesktop Trash (QFile::moveToTrash, with the user's
// data folder created first as the Trash needs it) and returns where it went. Never deletes:
// when the Trash cannot take the item it stays where it was and cannotWrite is returned.
// Qt 6.4 reports success even when it could not set up the Trash folder, having moved the item
// into "files" under the process's working folder instead; such a move is undone and reported
// as the failure it is.
Result<QString, FileError> moveToTrash(const QString& path);

}  // namespace tessary::files
