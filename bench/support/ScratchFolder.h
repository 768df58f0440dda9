#pragma once

// The benchmark run's own temporary folder for the files it writes and reads back.

#include <QString>

namespace tessary::bench {

// `name` inside the run's folder, which is made at the first call and removed at exit.
QString scratchPath(const QString& name);

}  // namespace tessary::bench
