#pragma once

#include <QString>

namespace tessary {

// Why an update check or install failed. The description is what the user may be shown: fixed
// for the updater's own cases, the library's own message for a transport or decoding failure.
struct UpdateError {
    enum class Code {
        badFeed,    // the server answered with a status other than 200, or an oversized body
        corrupt,    // the archive's hash does not match, it cannot be unpacked or holds no application
        untrusted,  // missing or invalid signature, another application, an older or equal build
        transport,  // the network or a file operation failed; `detail` is its message
        decoding,   // the manifest is not the expected JSON; `detail` says what is wrong
    };
    Code code = Code::corrupt;
    QString detail;  // logged; shown only for transport and decoding

    QString description() const;
};

}  // namespace tessary
