#pragma once

#include <QString>

namespace tessary {

// Why a text or face engine could not be set up. Each code has one fixed message; the engine's
// own text (a missing file's path, the library's complaint) rides in `detail`, logged only.
struct VisionError {
    enum class Code {
        none,
        modelMissing,  // the engine's data files (language data, cascades) are not installed
        engineFailed,  // the engine refused to start with data that is there
    };
    Code code = Code::none;
    QString detail;

    QString message() const;
};

}  // namespace tessary
