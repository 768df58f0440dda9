#pragma once

#include "editor/ExportOptions.h"
#include "layout/OutputSettings.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessary {

// The studio's side of the editor: opening and closing the one editor of a recording, and
// exporting its edit. The application connects it to the editor model; the studio holds one
// and never looks further. GUI thread only.
class EditorHost {
public:
    // The export sheet's choices: format, sizes, rates, GIF settings and destination.
    using ExportRequest = ExportOptions;
    using ExportFormat = ExportOptions::Format;
    using ExportDestination = ExportOptions::Destination;
    // Called on the GUI thread when an export ends: none on success, else the error's text.
    using ExportDone = std::function<void(std::optional<QString> error)>;
    // Called on the GUI thread with a recording whose pictures changed while its editor is open.
    using PicturesChanged = std::function<void(const QString& moviePath)>;

    virtual ~EditorHost() = default;

    // Opens a new editor for the recording (the studio has closed any previous one first).
    virtual void open(const QString& moviePath) = 0;
    // Closes the open editor: stops playback and its background work, but not a running export.
    virtual void close() = 0;
    // Who hears that the open recording's pictures changed (its privacy scan was saved), so
    // that they follow at once rather than when the editor closes; empty: nobody.
    virtual void setPicturesChanged(PicturesChanged changed) = 0;
    // The running export's progress (0...1); none while no export runs.
    virtual std::optional<double> exportProgress() const = 0;
    // Remembers the export choices for the next export sheet.
    virtual void saveOptions(const ExportRequest& request) = 0;
    // Exports the open editor's edit to `path` (any file there is replaced). exportProgress()
    // is set before this returns.
    virtual void exportEdit(const ExportRequest& request, OutputSettings::Codec codec, const QString& path,
                            ExportDone done) = 0;
};

}  // namespace tessary
