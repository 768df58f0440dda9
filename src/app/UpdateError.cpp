/*
 * Turns a failure's code into the text a user may be shown: fixed wording for three codes, the
 * stored detail for transport and decoding.
 */
#include "app/UpdateError.h"

namespace tessary {

QString UpdateError::description() const {
    switch (code) {
    case Code::badFeed: return QStringLiteral("The update server didn't answer properly.");
    case Code::corrupt: return QStringLiteral("The download was damaged.");
    case Code::untrusted: return QStringLiteral("The download isn't a genuine version of Brimvo Studio.");
    case Code::transport:
    case Code::decoding: return detail;
    }
    return detail;
}

}  // namespace tessary
