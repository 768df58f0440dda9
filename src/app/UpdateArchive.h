#pragma once

#include "platform/core/Result.h"

#include <QString>

namespace tessary::updatearchive {

// Unpacks the zip archive at `archive` into the existing folder `folder`.
//
// The whole archive is checked before anything is written, and refused when any entry has an
// absolute path or a ".." component, is a device file, FIFO, socket or hard link, carries a
// set-user-id or set-group-id bit, is a symbolic link whose target leaves the folder, or when the
// entries add up to more than `maxBytes`. Only regular files, folders and symbolic links that
// stay inside are written; nothing is ever written through a symbolic link.
//
// Fails with a text naming the reason (for the log); the folder may then hold part of the
// archive, so the caller removes it.
Status<QString> unpackZip(const QString& archive, const QString& folder, qint64 maxBytes);

}  // namespace tessary::updatearchive
