#pragma once

#include "platform/core/Result.h"
#include "platform/files/Files.h"

#include <QString>

namespace tessary {

// The hidden file a crash-safe movie is rewritten into when it finishes, beside the movie, and
// then renamed over it: an own temporary of the application (files::createOwnTemporary) ending
// in ".tmp", a name no file of the user has.
//
// While a rewrite runs, its writer holds the file claimed (an advisory lock the kernel drops
// when the process dies), so a finish that was killed leaves an unclaimed file that
// removeLeftovers() can tell from one another process is still writing.
//
//   auto temp = RewriteTempFile::create(moviePath);   // the empty file, claimed
//   remux into temp->path(); temp->commit();          // durable rename over the movie
//   // going out of scope without commit() removes the file
class RewriteTempFile {
public:
    // Creates the file exclusively (a new random name) and claims it.
    static Result<RewriteTempFile, FileError> create(const QString& moviePath);
    RewriteTempFile(RewriteTempFile&& other) noexcept;
    RewriteTempFile& operator=(RewriteTempFile&&) = delete;
    RewriteTempFile(const RewriteTempFile&) = delete;
    ~RewriteTempFile();  // removes the file unless committed

    const QString& path() const { return m_path; }
    // Flushes the file, renames it over the movie and flushes the folder (files::renameDurably).
    // On failure the file stays claimed and is removed by the destructor.
    Status<FileError> commit();

    // The name create() uses for a movie, with `unique` standing for the random part.
    static QString nameFor(const QString& movieFileName, const QString& unique);
    // Whether `fileName` has the form of such a name.
    static bool isTempName(const QString& fileName);
    // Removes the files of this form in `folder` and in its ".edits" folder (where source movies
    // are rewritten) that no running writer claims: what finishes cut short by a kill left
    // behind. Their movies are still there, as the crash-safe files they were. Symbolic links
    // and anything but regular files are left alone. Returns how many were removed.
    static int removeLeftovers(const QString& folder);

private:
    RewriteTempFile(QString path, QString moviePath, int fd);

    QString m_path;
    QString m_moviePath;
    int m_fd = -1;  // holds the claim
    bool m_committed = false;
};

}  // namespace tessary
