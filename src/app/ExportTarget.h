#pragma once

#include <QString>

#include <optional>

namespace tessary {

// Where an export goes, from what a save dialog answered. Every dialog route (the desktop's own
// chooser, Qt's widget dialog, a name given by a test or a script) goes through these rules, so
// a name means the same file whichever dialog took it.
struct ExportTarget {
    // The absolute, clean path of the file to write:
    // - spaces at the ends of the answer and of the file's name are dropped;
    // - "~" and "~/…" start at `home`; any other relative answer is taken in `folder` (none when
    //   there is no folder to take it in);
    // - the format decides the kind of file: `extension` is added unless the name already ends
    //   in it (any case), so dots within a name stay ("Report 16.12.2026" becomes
    //   "Report 16.12.2026.mp4") and another format's extension stays part of the name
    //   ("clip.mp4" exported as GIF becomes "clip.mp4.gif");
    // - "~" and an answer ending in "/" name a folder and gets no extension (writing it then fails in words).
    // Empty for an empty answer or one of spaces only (a cancelled dialog). Touches no file.
    static std::optional<QString> path(const QString& answer, const QString& folder, const QString& extension,
                                       const QString& home);
};

}  // namespace tessary
