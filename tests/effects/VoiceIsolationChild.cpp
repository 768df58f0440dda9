// Runs one voice isolation and prints its progress, for the test that kills it half-way.
#include "effects/VoiceIsolation.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    double last = -1;
    auto done = tessary::VoiceIsolation::process(QString::fromLocal8Bit(argv[1]), std::nullopt, 1.0f, [&](double f) {
        if (f - last >= 0.05) {
            std::printf("%.2f\n", f);
            std::fflush(stdout);
            last = f;
        }
    });
    return done ? 0 : 1;
}
