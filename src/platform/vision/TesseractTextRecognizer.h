#pragma once

#include "platform/vision/TextRecognizer.h"

#include <functional>
#include <memory>

#include <opencv2/core/mat.hpp>

namespace tesseract {
class TessBaseAPI;
}

namespace tessary {

// Text recognition with Tesseract 5 (LSTM engine, English data from tesseract-ocr-eng), giving
// the box of every character. Layout analysis finds the lines itself, so scattered screen text
// (menus, fields, terminals) is read as well as paragraphs. Mostly dark stills (terminals, dark
// themes) are read inverted, as the engine's line finder looks for dark text on a light ground.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    struct Options {
        QString dataFolder;  // the "tessdata" folder; empty: the installed one
        QString language = QStringLiteral("eng");
        // How much stills are enlarged (bicubic) before they are read, 1 to 4. Screens drawn
        // with text of 12 to 28 pixels gave no more secrets at 2 than at 1 once dark stills
        // are inverted, for 1.6 times the time (bench_privacy_accuracy --upscale=2).
        double upscale = 1;
    };

    // Fails with modelMissing when the language data is not found, engineFailed when Tesseract
    // refuses it. Takes a fraction of a second (the model is loaded here, once).
    static Result<std::unique_ptr<TesseractTextRecognizer>, VisionError> create(const Options& options);
    ~TesseractTextRecognizer() override;

    std::vector<RecognizedLine> recognize(const Frame& picture) override;
    std::vector<RecognizedLine> reread(const Frame& picture, const Rect& region, Rereading how) override;

private:
    TesseractTextRecognizer(std::unique_ptr<tesseract::TessBaseAPI> api, double upscale);
    // Reads the grey picture in m_gray (w x h) as the engine is set up now; `toUnit` maps the
    // engine's pixel boxes into the unit square of the caller's picture.
    std::vector<RecognizedLine> readGray(int w, int h, int pixelsPerInch,
                                         const std::function<Rect(int, int, int, int)>& toUnit);
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    double m_upscale;
    cv::Mat m_small;                   // the picture in grey at its own size, reused between stills
    std::vector<std::uint8_t> m_gray;  // the grey picture as read (enlarged), reused between stills
};

}  // namespace tessary
