#pragma once

#include <QByteArray>
#include <QString>

// Rules for file names as the file system holds them: how long they may be, and what to make of
// names that are not valid UTF-8.
namespace tessary::files {

// The longest file name, in bytes, the file system of `folder` takes: pathconf's NAME_MAX of
// the folder, or of its nearest parent that exists; 255 when it does not say.
int maxNameBytes(const QString& folder);
// `name` shortened to at most `bytes` bytes of UTF-8: characters come off the end of the part
// before its extension (never half a character), the extension stays. Unchanged when it fits.
QString shortenedName(const QString& name, int bytes);

// Whether a file name, as its bytes on disk, is valid UTF-8: only such names survive a trip
// through QString (and Qt's folder listings leave the others out).
bool isDecodableName(const QByteArray& native);
// The name as text: its valid UTF-8 characters as they are, and every other byte read as
// Latin-1, what such names mostly are (bytes 0x80-0x9F, control characters there, become
// U+FFFD). Decodable names come back unchanged.
QString decodedName(const QByteArray& native);

}  // namespace tessary::files
