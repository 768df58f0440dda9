/*
 * Makes random 16-byte identifiers through QUuid and converts them to and from the 36-character
 * text; bytes stand in the order they are written, so parse() reads back exactly what toString()
 * gives.
 */
#include "platform/core/Uuid.h"

#include <QUuid>

#include <cctype>

namespace tessary {

Uuid Uuid::create() {
    Uuid u;
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    for (int i = 0; i < 16; ++i) u.m_bytes[i] = static_cast<std::uint8_t>(raw[i]);
    return u;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    int byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        // The hyphens leave runs of 8, 4, 4, 4 and 12 digits, all even, so i + 1 neither lands on
        // a hyphen's place nor passes index 35. "9f" gives 9 * 16 + 15 = 159.
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.m_bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Before bytes 4, 6, 8 and 10 the text is 8, 13, 18 and 23 characters long, the places
        // where parse() expects hyphens.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[m_bytes[i] >> 4]);
        s.push_back(digits[m_bytes[i] & 15]);
    }
    return s;
}

bool Uuid::isNil() const {
    for (auto b : m_bytes)
        if (b) return false;
    return true;
}

}  // namespace tessary
