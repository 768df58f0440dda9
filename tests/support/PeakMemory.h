#pragma once

// The most resident memory this process took on top of what it held at a starting point, on
// every thread: the kernel's peak resident size (VmHWM), set back to the current size at the
// start. A bound that holds on any machine, for what one read may cost.

#include <cstdlib>
#include <fstream>
#include <string>

namespace tessary::test {

class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak becomes the current size
        m_start = statusKb("VmRSS");
    }
    // Megabytes above the start at the peak so far.
    double extraMb() const { return double(statusKb("VmHWM") - m_start) / 1024.0; }

private:
    static long long statusKb(const char* field) {
        std::ifstream status("/proc/self/status");
        const std::string key = std::string(field) + ":";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + key.size());
        return 0;
    }
    long long m_start = 0;
};

}  // namespace tessary::test
