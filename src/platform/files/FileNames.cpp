/*
 * Measures, shortens and decodes file names in bytes, since file systems limit bytes while QString
 * counts UTF-16 units. Shortening compares the UTF-8 size after each cut. The check and the
 * decoding walk the raw bytes with one strict UTF-8 scanner, so they agree on which bytes are
 * valid: the check stops at the first bad byte, the decoding replaces it and goes on.
 */
#include "platform/files/FileNames.h"

#include "platform/files/Files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace tessary::files {

namespace {

// The length of the valid UTF-8 character at `at` (shortest form, no surrogate, at most
// U+10FFFF), or 0 when the bytes there are not one.
int utf8CharacterLength(const QByteArray& s, qsizetype at) {
    // Past the end this reads 0, which is no continuation byte, so a character cut off by the end
    // of the name counts as invalid.
    const auto byte = [&](qsizetype i) { return i < s.size() ? unsigned(std::uint8_t(s[i])) : 0u; };
    const unsigned lead = byte(at);
    int length = 0;
    unsigned min = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, min = 0x10000;
    else return 0;
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    unsigned code = lead & (0xFFu >> (length + 1));
    for (int k = 1; k < length; ++k) {
        const unsigned next = byte(at + k);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

int maxNameBytes(const QString& folder) {
    QString at = folder;
    for (;;) {
        // pathconf also returns -1 for "no limit" and then leaves errno alone, so an old ENOENT
        // would wrongly send the loop to the parent.
        errno = 0;
        const long limit = ::pathconf(QFile::encodeName(at).constData(), _PC_NAME_MAX);
        if (limit > 0) return int(std::min<long>(limit, 4096));
        const QString up = parentFolder(at);
        if (errno != ENOENT || up == at) return 255;
        at = up;
    }
}

QString shortenedName(const QString& name, int bytes) {
    const auto cut = [](QString text, qsizetype room) {
        while (!text.isEmpty() && text.toUtf8().size() > room) {
            text.chop(1);
            if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
        }
        return text;
    };
    if (name.toUtf8().size() <= bytes) return name;
    const QString extension = pathExtension(name);
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // For "report.txt" in 8 bytes, ".txt" takes 4 and leaves 4, giving "repo.txt".
    const qsizetype room = bytes - tail.toUtf8().size();
    // An extension too long to keep any of the name is cut like the rest.
    if (room <= 0) return cut(name, bytes);
    return cut(name.left(name.size() - tail.size()), room) + tail;
}

bool isDecodableName(const QByteArray& native) {
    for (qsizetype at = 0; at < native.size();) {
        const int length = utf8CharacterLength(native, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

QString decodedName(const QByteArray& native) {
    QString name;
    name.reserve(native.size());
    for (qsizetype at = 0; at < native.size();) {
        if (const int length = utf8CharacterLength(native, at); length > 0) {
            name += QString::fromUtf8(native.constData() + at, length);
            at += length;
            continue;
        }
        // Only one byte is consumed, so a valid character right after a bad byte is still
        // recognised.
        const auto byte = std::uint8_t(native[at++]);
        name += byte >= 0x80 && byte <= 0x9F ? QChar(QChar::ReplacementCharacter) : QChar(byte);
    }
    return name;
}

}  // namespace tessary::files
