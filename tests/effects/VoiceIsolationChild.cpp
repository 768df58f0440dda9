// Runs one voice isolation and prints its progress, for the test that kills it half-way. Past
// a third it holds still for a while, as a long recording would keep it busy, so the kill
// always lands in the middle of writing.
#include "effects/VoiceIsolation.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    double last = -1;
    bool held = false;
    auto done = tessary::VoiceIsolation::process(QString::fromLocal8Bit(argv[1]), std::nullopt, 1.0f, [&](double f) {
        if (f - last >= 0.05) {
            std::printf("%.2f\n", f);
            std::fflush(stdout);
            last = f;
        }
        if (f >= 0.3 && f < 1 && !held) {
            held = true;
            std::printf("held at %.2f\n", f);
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(30));
        }
    });
    return done ? 0 : 1;
}
