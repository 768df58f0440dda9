#pragma once

#include "platform/vision/TextRecognizer.h"

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace tessary {

// Text recognition with Tesseract 5 (LSTM engine, English data from tesseract-ocr-eng), giving
// the box of every character. Layout analysis finds the lines itself, so scattered screen text
// (menus, fields, terminals) is read as well as paragraphs; light-on-dark lines are retried
// inverted by the engine.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    struct Options {
        QString dataFolder;          // the "tessdata" folder; empty: the installed one
        QString language = QStringLiteral("eng");
    };

    // Fails with modelMissing when the language data is not found, engineFailed when Tesseract
    // refuses it. Takes a fraction of a second (the model is loaded here, once).
    static Result<std::unique_ptr<TesseractTextRecognizer>, VisionError> create(const Options& options);
    ~TesseractTextRecognizer() override;

    std::vector<RecognizedLine> recognize(const Frame& picture) override;

private:
    explicit TesseractTextRecognizer(std::unique_ptr<tesseract::TessBaseAPI> api);
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::vector<std::uint8_t> m_gray;  // the picture in grey, reused between stills
};

} // namespace tessary
