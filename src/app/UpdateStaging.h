#pragma once

#include "app/UpdateError.h"
#include "app/UpdateManifest.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessary {

// A verified build waiting in the staging folder.
struct StagedBuild {
    QString app;  // the unpacked application folder
    std::int64_t build = 0;
    QString version;
};

// The install pipeline's file work. Each function touches only the folders it is given and
// runs on any thread; none of them blocks on the network.
//
// A build folder, "<staging>/<build>", holds:
//   "archive.zip"   the downloaded archive, kept so the build can be verified again before use
//   "record.json"   {"version", "build", "sha256", "signature"} from the manifest it came with
//   "contents/"     the unpacked archive, with the application folder (it holds "app-info.json")
namespace updatestaging {

// Who is asking: the running application's identity, build and the key builds are signed with.
struct Running {
    QString id;
    std::int64_t build = 0;
    QByteArray publicKey;
    qint64 maxArchiveBytes = qint64(2) << 30;
};

// The first folder directly inside `folder` that holds "app-info.json"; "" when there is none.
QString appIn(const QString& folder);
// The build number an application folder states; none when it cannot be read.
std::optional<std::int64_t> buildOf(const QString& app);
// True when the build folder's kept archive still hashes to its record, the record's signature
// verifies for this application and build, and the unpacked application states both.
bool isTrusted(const QString& app, const Running& running);

// Verifies a downloaded archive and stages it in `buildFolder`:
//   hash differs from the manifest's            -> corrupt, nothing created
//   no signature, or not by the key, not for this application and build, or build not newer
//                                               -> untrusted, nothing created
//   cannot be unpacked, or holds no application -> corrupt, the folder deleted
//   unpacked application of another id or build -> untrusted, the folder deleted
// On success the archive has been moved into the build folder; returns the application folder.
Result<QString, UpdateError> stage(const QString& archive, const UpdateManifest& manifest, const QString& buildFolder,
                                   const Running& running);

// The valid staged build with the highest number above the running build; every entry of the
// staging folder that is not a valid newer build is deleted.
std::optional<StagedBuild> chooseStaged(const QString& stagingFolder, const Running& running);

// Puts a staged build in place of the install folder: verifies it again, unpacks the kept
// archive afresh beside the install folder (same file system) under the install folder's own
// name, exchanges the two atomically and removes the old copy and the build folder. On failure
// the install folder is as it was. Returns a text for the log on failure.
Status<QString> swapIn(const QString& app, std::int64_t build, const QString& installFolder, const Running& running);

}  // namespace updatestaging
}  // namespace tessary
