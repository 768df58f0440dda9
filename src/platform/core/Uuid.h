#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// A 128-bit identifier. Written upper-case in the 36-character form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), read in either case.
class Uuid {
public:
    Uuid() = default;      // the nil UUID
    static Uuid create();  // random (version 4)
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace tessary

template <>
struct std::hash<tessary::Uuid> {
    std::size_t operator()(const tessary::Uuid& u) const noexcept {
        std::size_t h = 0;
        for (auto b : u.bytes()) h = h * 131 + b;
        return h;
    }
};
