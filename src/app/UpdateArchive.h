#pragma once

#include "platform/core/Result.h"

#include <QString>

namespace tessary::updatearchive {

// Unpacks the zip archive at `archive` into the existing folder `folder`.
//
// The whole archive is checked before anything is written, and refused when any entry has an
// absolute path or a ".." component, is a device file, FIFO, socket or hard link, carries a
// set-user-id or set-group-id bit, or when the entries add up to more than `maxBytes`. Every
// symbolic link must lie inside a top-level folder of the archive (the application folder is
// one) and resolve, through the links of the whole archive, inside that same folder without
// passing through its parent: the application folder is installed under another name, so a link
// that climbs out of it, even to come back, would point outside the install. Only regular files,
// folders and such links are written; nothing is ever written through a symbolic link.
//
// Fails with a text naming the reason (for the log); the folder may then hold part of the
// archive, so the caller removes it.
Status<QString> unpackZip(const QString& archive, const QString& folder, qint64 maxBytes);

}  // namespace tessary::updatearchive
