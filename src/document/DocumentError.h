#pragma once

#include <QString>

namespace tessary {

// Failures of reading and writing the files stored beside a recording. `message()` is the
// fixed text a view may show; `detail` (the file library's or the decoder's words) is logged.
struct DocumentError {
    enum class Code {
        none,
        cannotCreateFolder,  // the ".edits" folder could not be made
        cannotEncode,        // the value holds something its file form refuses (a non-finite number)
        cannotWrite,         // the file could not be written; an earlier file stays
        cannotRead,          // the file is missing or could not be read
        cannotDecode,        // the file is there but is not a valid value of its kind
        cannotKeepAside,     // an unreadable file could not be moved aside, so it was not replaced
    };
    Code code = Code::none;
    QString path;
    QString detail;

    QString message() const;
};

}  // namespace tessary
