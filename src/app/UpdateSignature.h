#pragma once

#include "app/UpdateError.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tessary {

// What makes a downloaded build genuine: an Ed25519 signature, by the publisher's key, over a
// short statement naming the application, the build and the archive's SHA-256. Binding the id
// and build means a genuine archive of another application, or an older genuine build offered
// as a newer one, does not verify.
namespace updatesig {

// The statement that is signed:
//   "brimvo-studio-update\n<id>\n<build>\n<sha256, 64 lower-case hex digits>\n"
QByteArray statement(const QString& appId, std::int64_t build, const QString& sha256Hex);

// SHA-256 of a file, read in 1 MiB chunks, as 64 lower-case hex digits. Fails (transport,
// with the system's message) when the file cannot be opened or read.
Result<QString, UpdateError> sha256OfFile(const QString& path);

// True only for a 64-byte Ed25519 signature of `message` by the raw 32-byte `publicKey`.
bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

}  // namespace updatesig
}  // namespace tessary
