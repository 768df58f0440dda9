#pragma once

#include "app/UpdateError.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>

namespace tessary {

// The feed's answer: the newest build and where its archive lies.
//   {"version": "1.4", "build": 57, "url": "https://…/Brimvo-57.zip", "sha256": "…",
//    "signature": "<base64 Ed25519 signature>"}
// "version", "build" (a JSON integer), "url" and "sha256" are required; "signature" is optional
// when read (an unsigned archive is refused at install, not here); other keys are ignored.
struct UpdateManifest {
    QString version;
    std::int64_t build = 0;
    QUrl url;
    QString sha256;
    QByteArray signature;  // raw bytes, empty when the manifest has none

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;

    // The largest manifest body read; a longer answer is refused as a bad feed.
    static constexpr qint64 maxBytes = 64 * 1024;
    // Fails with Code::decoding naming the key at fault.
    static Result<UpdateManifest, UpdateError> decode(const QByteArray& body);
};

}  // namespace tessary
