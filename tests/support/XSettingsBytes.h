/*
 * Serialises a list of named integer or text settings into one byte array: a 12-byte header, then
 * each entry in the order given, with multi-byte numbers going through one helper that applies the
 * byte order chosen at construction.
 */
#pragma once

// The _XSETTINGS_SETTINGS property as a settings manager writes it, in either byte order, for
// tests that read a desktop's settings.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tessary::test {

struct XSettingEntry {
    std::string name;
    std::variant<int, std::string> value;
};

class XSettingsBytes {
public:
    explicit XSettingsBytes(bool mostSignificantFirst = false) : m_mostFirst(mostSignificantFirst) {}

    QByteArray build(const std::vector<XSettingEntry>& entries) {
        // Starts afresh, so one builder can be used for several properties.
        m_out.clear();
        m_out.append(char(m_mostFirst ? 1 : 0));
        m_out.append(3, '\0');
        number(7, 4);  // serial
        number(std::uint32_t(entries.size()), 4);
        for (const XSettingEntry& e : entries) {
            const bool isText = std::holds_alternative<std::string>(e.value);
            m_out.append(char(isText ? 1 : 0));
            m_out.append('\0');
            // The length counts the name without its padding; only the low 16 bits are kept.
            number(std::uint32_t(e.name.size()), 2);
            padded(e.name);
            number(3, 4);  // last change
            if (isText) {
                const std::string& text = std::get<std::string>(e.value);
                number(std::uint32_t(text.size()), 4);
                padded(text);
            } else {
                number(std::uint32_t(std::get<int>(e.value)), 4);
            }
        }
        return m_out;
    }

private:
    void number(std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            // 7 in four bytes becomes 00 00 00 07 with shifts 24, 16, 8, 0, or 07 00 00 00 with
            // the reverse.
            const int shift = m_mostFirst ? 8 * (width - 1 - i) : 8 * i;
            m_out.append(char((value >> shift) & 0xff));
        }
    }
    void padded(const std::string& text) {
        m_out.append(text.data(), qsizetype(text.size()));
        // The outer remainder keeps a multiple of four from gaining four zeros: 5 bytes get 3, 8
        // get none.
        m_out.append(qsizetype((4 - text.size() % 4) % 4), '\0');
    }

    bool m_mostFirst;
    QByteArray m_out;
};

}  // namespace tessary::test
