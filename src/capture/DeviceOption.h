#pragma once

#include <functional>
#include <string>

namespace tessary {

// One capture device the user can choose: its unique id (also the option's identity) and its
// name as shown in menus.
struct DeviceOption {
    std::string id;
    std::string name;
    friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

}  // namespace tessary

template <>
struct std::hash<tessary::DeviceOption> {
    std::size_t operator()(const tessary::DeviceOption& o) const noexcept {
        const std::size_t a = std::hash<std::string>()(o.id);
        return a ^ (std::hash<std::string>()(o.name) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
