/*
 * Decodes a binary settings property into a map from name to value. A cursor holds the position in
 * the bytes; a read that finds too few left fails and does not move it. The parsing loop stops at
 * the first failed read and stores a setting only once its value was read whole, so a cut-off
 * entry never reaches the map. A name that occurs twice keeps its later value.
 */
#include "platform/cursors/XSettings.h"

#include <cstdint>
#include <optional>

namespace tessary {
namespace {

// Walks the property's bytes in the byte order its first byte names.
class XSettingsCursor {
public:
    XSettingsCursor(std::span<const std::byte> data, bool mostFirst) : m_data(data), m_mostFirst(mostFirst) {}

    bool skip(std::size_t n) {
        // m_at never passes the end, so this subtraction cannot wrap, whereas m_at + n could for a
        // huge length.
        if (m_data.size() - m_at < n) return false;
        m_at += n;
        return true;
    }
    std::optional<std::uint32_t> number(std::size_t width) {
        if (m_data.size() - m_at < width) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Bytes are taken most significant first: 01 02 reads as 258 when m_mostFirst is set,
            // else as 513.
            const auto byte = std::uint32_t(m_data[m_at + (m_mostFirst ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        m_at += width;
        return value;
    }
    // A text of `length` bytes, padded to a multiple of four.
    std::optional<std::string> text(std::size_t length) {
        const std::size_t padded = (length + 3) & ~std::size_t(3);
        // The first test catches a length so large that rounding it up wrapped to a small number.
        // Normally 5 rounds to 8, and 8 stays 8.
        if (length > padded || m_data.size() - m_at < padded) return std::nullopt;
        std::string value(reinterpret_cast<const char*>(m_data.data() + m_at), length);
        m_at += padded;
        return value;
    }

private:
    std::span<const std::byte> m_data;
    bool m_mostFirst;
    std::size_t m_at = 0;
};

}  // namespace

XSettings parseXSettings(std::span<const std::byte> data) {
    XSettings settings;
    if (data.size() < 12) return settings;
    XSettingsCursor in(data, data[0] != std::byte{0});
    in.skip(4);    // byte order and padding
    in.number(4);  // the manager's serial
    const auto count = in.number(4);
    for (std::uint32_t i = 0; count && i < *count; ++i) {
        const auto type = in.number(1);
        if (!type || !in.skip(1)) break;
        const auto nameLength = in.number(2);
        if (!nameLength) break;
        auto name = in.text(*nameLength);
        if (!name || !in.number(4)) break;  // the serial of its last change
        if (*type == 0) {
            const auto value = in.number(4);
            if (!value) break;
            settings[*name] = int(std::int32_t(*value));
        } else if (*type == 1) {
            const auto length = in.number(4);
            auto value = length ? in.text(*length) : std::nullopt;
            if (!value) break;
            settings[*name] = std::move(*value);
        } else if (*type == 2) {
            const auto r = in.number(2), g = in.number(2), b = in.number(2), a = in.number(2);
            // A failed read does not advance, so the reads after it fail too: if the last is
            // present, all four are.
            if (!a) break;
            settings[*name] = XSettingColor{std::uint16_t(*r), std::uint16_t(*g), std::uint16_t(*b), std::uint16_t(*a)};
        } else {
            // Without knowing the type, the length of its value is unknown, so the next entry
            // cannot be found.
            break;
        }
    }
    return settings;
}

}  // namespace tessary
