#pragma once

// What the benchmarks of windows, pages and the live engine share: a GUI application around
// the run, the GUI thread's event loop for a while, and the calling thread's CPU time.

#include <functional>

namespace tessary::bench {

// Runs the registered benchmarks inside a QGuiApplication (fonts, windows, the GUI thread's
// event loop); without a display, on the offscreen platform. Returns main's exit code.
int runWithGui(int argc, char** argv);

// Runs the GUI thread's events for `ms`, sleeping while none come, as the application's own
// loop does: spinning on processEvents would count the spinning as the GUI thread's work.
void runEventsFor(int ms);

// Runs events until `done` holds or `ms` pass; returns done().
bool runEventsUntil(const std::function<bool()>& done, int ms);

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs();

} // namespace tessary::bench
