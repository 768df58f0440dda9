#pragma once

#include <QString>

#include <memory>

namespace tessary {

// What the studio asks of the library of recordings: where recordings go, the name of a new
// one, and a rescan after a recording or an export changed the folder.
// GUI thread only.
class RecordingsFolder {
public:
    virtual ~RecordingsFolder() = default;
    // The recordings folder (absolute path).
    virtual QString folder() const = 0;
    // The path for a recording that starts now; creates nothing.
    virtual QString newRecordingURL() = 0;
    // Rescans the folder.
    virtual void reload() = 0;
    // Rebuilds the pictures of one recording whose edit may have changed them.
    virtual void refresh(const QString& moviePath) = 0;

    // A folder that only names files: "Brimvo Studio yyyy-MM-dd at HH.mm.ss.mp4" in `folder`
    // (created with its parents), with " 2", " 3", ... before the extension when that name is
    // taken; reload and refresh do nothing. For a studio without the library's views.
    static std::unique_ptr<RecordingsFolder> plain(QString folder);
};

} // namespace tessary
