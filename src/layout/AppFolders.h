#pragma once

#include <QString>

namespace tessary {

// Folders of the application.
struct AppFolders {
    // The recordings folder: "Brimvo Studio" in the user's videos folder. Worked out once per
    // process on the first read from any thread (other first readers wait), moving a folder of
    // the application's former name ("Tessary") there first; the same value afterwards.
    // Reading it does not create the folder (the library does).
    static QString movies();

    // The one-time move behind movies(), for the videos folder `moviesFolder`: when nothing
    // exists at "Brimvo Studio" and "Tessary" is a real folder (not a symbolic link), moves
    // it to "Brimvo Studio" and leaves a symbolic link named "Tessary" pointing there.
    // Returns the "Brimvo Studio" path in every case; file-system errors are not reported
    // (a failed move leaves the old folder as it was).
    static QString migrateRecordingsFolder(const QString& moviesFolder);
};

}  // namespace tessary
