#pragma once

#include "app/AppInfo.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessary {

class Settings;

// Everything the updater needs of the world around it, passed in so that tests run it against
// a private install folder, settings file and key.
struct UpdaterEnvironment {
    QString installFolder;  // the running copy (holds "app-info.json"); "" for a development build
    QString executable;     // the program to start after a swap, relative to installFolder
    QString stagingFolder;  // where verified builds wait to be put in place
    Settings* settings = nullptr;
    QByteArray builtInPublicKey;  // raw 32-byte Ed25519 key; the "updatePublicKey" setting overrides it
    qint64 maxArchiveBytes = qint64(2) << 30;
    int requestTimeoutMs = 8000;  // the longest wait for more data from the server
    // Starts the program at the given path as a new process; false when it cannot.
    std::function<bool(const QString& program)> relaunch;
    // Asks the application to quit (its own quit rules apply).
    std::function<void()> quit;
    // Seconds since 1970.
    std::function<double()> now;

    // The running application: its install folder is the executable's folder, or the folder
    // above it, whichever holds "app-info.json"; staging under the XDG cache folder.
    static UpdaterEnvironment forRunningApplication(Settings& settings);

    // Read afresh on every use: a swap replaces the file.
    AppInfo info() const;
    QByteArray publicKey() const;
};

// The publisher's Ed25519 public key that release archives are signed with (base64).
extern const char* const kBuiltInUpdatePublicKey;

}  // namespace tessary
