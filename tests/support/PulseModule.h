#pragma once

// Loads a module into the test sound server with pactl for the life of the object
// (e.g. a sine-wave source standing in for a microphone).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessary::test {

class PulseModule {
public:
    explicit PulseModule(const std::string& arguments) {
        // A new source would become the server's default and take along the recordings that
        // follow the default (other tests listen to the sink's monitor): pin the default first.
        std::system("pactl set-default-source \"$(pactl get-default-source)\" >/dev/null 2>&1");
        if (FILE* p = popen(("pactl load-module " + arguments + " 2>/dev/null").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, p)) m_index = std::atoi(line);
            pclose(p);
            if (m_index == 0 && line[0] != '0') m_index = -1;
        }
    }
    ~PulseModule() {
        if (m_index >= 0) std::system(("pactl unload-module " + std::to_string(m_index) + " >/dev/null 2>&1").c_str());
    }
    PulseModule(const PulseModule&) = delete;
    PulseModule& operator=(const PulseModule&) = delete;
    bool loaded() const { return m_index >= 0; }

private:
    int m_index = -1;
};

}  // namespace tessary::test
