/*
 * Builds file paths inside one temporary folder kept for the process.
 */
#include "support/ScratchFolder.h"

#include <QTemporaryDir>

namespace tessary::bench {

QString scratchPath(const QString& name) {
    static QTemporaryDir folder;
    return folder.filePath(name);
}

}  // namespace tessary::bench
