#pragma once

#include "platform/files/Files.h"

#include <QString>

#include <optional>

namespace tessary::files {

// Where the application's own temporaries outside the folders it cleans at every start are
// noted while they exist (an export's partial movie lands beside whatever file the user named).
// A note is a small file in the journal's folder that holds the temporary's path; a process
// killed before it removed its temporary leaves the note, and the next start removes the
// temporary through it, when it still has an own temporary's name and no running process claims
// it.
class TemporaryJournal {
public:
    explicit TemporaryJournal(QString folder);
    // The journal of the application's exports, in its cache folder.
    static TemporaryJournal exports();

    // Notes `temporary`. The note stays claimed until forget(): a running process's notes are
    // left alone. None when it could not be written: the temporary then is only found by the
    // clean of its folder.
    std::optional<OwnTemporary> note(const QString& temporary) const;
    // Removes a note once its temporary is renamed or removed.
    static void forget(std::optional<OwnTemporary>& note);
    // Removes the temporaries of the notes no running process claims, with the notes; a note
    // whose temporary is gone, or whose content is not an own temporary's path, goes too (a
    // temporary some process still claims keeps its note). Returns how many temporaries were
    // removed.
    int removeAbandoned() const;

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

}  // namespace tessary::files
