#pragma once

// Movies as the recorder writes them, and the same with one of their boxes damaged: the tests
// and benchmarks of reading a damaged movie make theirs with these.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessary::test {

// A screen movie as a recording leaves it when it is killed: QuickTime, H.264, written by our
// own crash-safe writer (a header, then fragments), copied while the writer still writes, up to
// the end of its last complete fragment, which is at least the `fragments`-th. `audio` adds the
// microphone's mono sound track. False when it cannot be made.
bool writeFragmentedMovie(const QString& path, int fragments = 2, bool audio = false);

// A box found by its path of types from the top, such as "moof/traf/trun"; `nth` counts the
// matches in file order from 0.
struct BoxPlace {
    qint64 at = 0;    // where its header starts
    qint64 size = 0;  // as its header declares
    int header = 8;   // bytes of its header
    qint64 payload() const { return at + header; }
};
std::optional<BoxPlace> findBox(const QByteArray& movie, const QByteArray& path, int nth = 0);
// How many boxes have that path.
int countBoxes(const QByteArray& movie, const QByteArray& path);

// Sets the byte `offset` bytes into the payload of the box at `path` (the nth) of the movie
// file; false when there is no such box or the file cannot be written.
bool setBoxByte(const QString& file, const QByteArray& path, int offset, char value, int nth = 0);
// Gives the box at `path` (the nth) the type `type`.
bool renameBox(const QString& file, const QByteArray& path, const QByteArray& type, int nth = 0);

}  // namespace tessary::test
