#pragma once

#include <QString>

namespace tessary {

// Why speech could not be recognised. Fixed messages; the engine's own text rides in `detail`,
// logged only.
struct SpeechError {
    enum class Code {
        none,
        unsupportedLanguage,  // no model of this computer speaks the language
        modelMissing,         // the language is known but its model files are not installed
        engineFailed,         // the engine refused its model or failed while decoding
    };
    Code code = Code::none;
    QString detail;

    QString message() const;
};

}  // namespace tessary
