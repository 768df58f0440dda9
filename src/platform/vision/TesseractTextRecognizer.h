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
// (menus, fields, terminals) is read as well as paragraphs. A still is read panel by panel, each
// stretch of one even ground (a window, a field, a title bar, the desktop) alone, with the text
// inside it; one whose ink is lighter than its ground is inverted, as the engine's line finder
// looks for dark text on a light ground.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    struct Options {
        QString dataFolder;  // the "tessdata" folder; empty: the installed one
        QString language = QStringLiteral("eng");
        // How much panels of small text (16 pixels or less) are enlarged (bicubic) when they
        // are read a second time, 1 to 4 (1: once, as they are). Keys of 12 and 13 pixels that
        // are lost as they are, or at 1.5, are read at 2, while others read as they are are
        // lost at 2; larger text is read as it is only, as enlarged it lost keys of 24 pixels
        // (bench_privacy_accuracy --upscale=).
        double upscale = 2;
    };

    // Fails with modelMissing when the language data is not found, engineFailed when Tesseract
    // refuses it. Takes a fraction of a second (the model is loaded here, once).
    static Result<std::unique_ptr<TesseractTextRecognizer>, VisionError> create(const Options& options);
    ~TesseractTextRecognizer() override;

    std::vector<RecognizedLine> recognize(const Frame& picture) override;
    std::vector<RecognizedLine> reread(const Frame& picture, const Rect& region, Rereading how, double scale) override;

private:
    TesseractTextRecognizer(std::unique_ptr<tesseract::TessBaseAPI> api, double upscale);
    // Reads the grey picture in m_gray (w x h) as the engine is set up now; `toUnit` maps the
    // engine's pixel boxes into the unit square of the caller's picture.
    std::vector<RecognizedLine> readGray(int w, int h, int pixelsPerInch,
                                         const std::function<Rect(int, int, int, int)>& toUnit);
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    double m_upscale;
    bool m_alternatives = false;  // whether readGray() keeps the engine's other choices of each character
    // A part of a still on one ground, in the still's pixels, with the pixels that belong to it
    // (255) in `mask`, the size of `rect`.
    struct Panel {
        cv::Rect rect;
        cv::Mat mask;
    };
    // The panels of a grey still that hold text, top to bottom.
    std::vector<Panel> panels(const cv::Mat& gray);
    // How the ink of a panel (its pixels in `mask`) stands to its ground, the ground's grey and
    // the grey of its ink on each side of it (the ground's where it holds none).
    enum class Ink { dark, light, either };
    struct Tone {
        Ink ink = Ink::dark;
        int ground = 0, darkest = 0, lightest = 0;
    };
    Tone toneOf(const cv::Mat& region, const cv::Mat& mask);
    // The median height in pixels of the glyphs of a grey region of dark text on a ground of grey
    // `ground`; 0 when it holds none.
    double glyphHeight(const cv::Mat& region, int ground);
    // Reads the panel in m_region enlarged `scale` times, adding its lines (boxes in the unit
    // square of a still pw x ph) to `lines`.
    void readPanel(const Panel& panel, double scale, int pw, int ph, std::vector<RecognizedLine>& lines);
    cv::Mat m_ink;                     // a region's ink, while its glyphs are measured
    cv::Mat m_small;                   // the picture in grey at its own size, reused between stills
    cv::Mat m_cells;                   // the still's mean grey in cells
    cv::Mat m_spread;                  // how far the greys of each cell spread about its mean
    cv::Mat m_float;                   // the still in floating point, while cells are measured
    cv::Mat m_histogram;               // a panel's greys, while its ink is told from its ground
    cv::Mat m_thick, m_other;          // a panel's wide runs of other greys, while its ink is told
    cv::Mat m_region;                  // one panel in grey, dark text on light
    std::vector<std::uint8_t> m_gray;  // the grey picture as read (enlarged), reused between stills
};

}  // namespace tessary
