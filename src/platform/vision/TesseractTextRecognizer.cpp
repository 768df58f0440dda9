#include "platform/vision/TesseractTextRecognizer.h"

#include "platform/image/FrameMat.h"
#include "platform/vision/VisionLog.h"

#include <QFileInfo>

#include <omp.h>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace tessary {

namespace {

// Where Debian's tesseract-ocr-eng puts the data (5.x, then the 4.x layout), after an explicit
// TESSDATA_PREFIX, which Tesseract's own tools honour too.
QString findDataFolder(const QString& language) {
    QStringList candidates;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) candidates << QString::fromLocal8Bit(prefix);
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata") << QStringLiteral("/usr/share/tessdata");
    for (const QString& folder : candidates)
        if (QFileInfo::exists(folder + QLatin1Char('/') + language + QStringLiteral(".traineddata"))) return folder;
    return {};
}

// Screens are drawn for about 96 pixels per inch; Tesseract guesses (and complains) without it.
constexpr int screenPixelsPerInch = 96;
// A still whose mean grey is below this is mostly dark ground with light text.
constexpr double darkStillMean = 110;
// Panels of one ground are found in cells of this many pixels a side: wider than a stroke of
// text up to 32 pixels, narrower than the gap between two windows.
constexpr int panelCell = 8;
// Panels whose glyphs are mostly shorter than this (in pixels) hold text of 16 pixels or less.
constexpr double smallGlyphHeight = 11;
// The fewest cells a panel holds to be read: about two lines of 12-pixel text in a field.
constexpr int minPanelCells = 24;

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(std::unique_ptr<tesseract::TessBaseAPI> api, double upscale)
    : m_api(std::move(api)), m_upscale(upscale) {}

TesseractTextRecognizer::~TesseractTextRecognizer() {
    if (m_api) m_api->End();
}

Result<std::unique_ptr<TesseractTextRecognizer>, VisionError> TesseractTextRecognizer::create(const Options& options) {
    const QString folder = options.dataFolder.isEmpty() ? findDataFolder(options.language) : options.dataFolder;
    if (folder.isEmpty() || !QFileInfo::exists(folder + QLatin1Char('/') + options.language + QStringLiteral(".traineddata"))) {
        qCWarning(logVision) << "no Tesseract data for" << options.language << "in"
                             << (folder.isEmpty() ? QStringLiteral("the usual folders") : folder);
        return VisionError{VisionError::Code::modelMissing, QStringLiteral("no %1.traineddata").arg(options.language)};
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract writes its diagnostics to stderr unless told otherwise; they are of no use to
    // the user and must not mix with our log.
    if (api->Init(folder.toLocal8Bit().constData(), options.language.toLatin1().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        qCWarning(logVision) << "Tesseract refused its data in" << folder;
        return VisionError{VisionError::Code::engineFailed, QStringLiteral("Init failed for ") + folder};
    }
    api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    qCDebug(logVision) << "Tesseract" << tesseract::TessBaseAPI::Version() << "ready with" << options.language;
    const double upscale = std::isfinite(options.upscale) ? std::clamp(options.upscale, 1.0, 4.0) : 1.0;
    return std::unique_ptr<TesseractTextRecognizer>(new TesseractTextRecognizer(std::move(api), upscale));
}

std::vector<RecognizedLine> TesseractTextRecognizer::readGray(int w, int h, int pixelsPerInch,
                                                              const std::function<Rect(int, int, int, int)>& toUnit) {
    std::vector<RecognizedLine> lines;
    m_api->SetImage(m_gray.data(), w, h, 1, w);
    m_api->SetSourceResolution(pixelsPerInch);
    if (m_api->Recognize(nullptr) != 0) return lines;
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (!it) return lines;
    RecognizedLine line;
    auto endLine = [&] {
        if (!line.text.isEmpty()) lines.push_back(std::move(line));
        line = {};
    };
    do {
        if (it->Empty(tesseract::RIL_SYMBOL)) continue;
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            endLine();
        } else if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !line.text.isEmpty()) {
            line.text += QLatin1Char(' ');
            line.boxes.emplace_back();
        }
        std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol) continue;
        const QString text = QString::fromUtf8(symbol.get());
        int left = 0, top = 0, right = 0, bottom = 0;
        Rect box;
        if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) box = toUnit(left, top, right, bottom);
        line.text += text;
        line.boxes.insert(line.boxes.end(), std::size_t(text.size()), box);
    } while (it->Next(tesseract::RIL_SYMBOL));
    endLine();
    return lines;
}

std::vector<RecognizedLine> TesseractTextRecognizer::reread(const Frame& picture, const Rect& region, Rereading how) {
    std::vector<RecognizedLine> lines;
    if (picture.isNull()) return lines;
    const int pw = picture.width(), ph = picture.height();
    const cv::Rect all(0, 0, pw, ph);
    const cv::Rect crop = cv::Rect(int(std::floor(region.minX() * pw)), int(std::floor(region.minY() * ph)),
                                   int(std::ceil(region.width() * pw)) + 1, int(std::ceil(region.height() * ph)) + 1) &
                          all;
    if (crop.width < 2 || crop.height < 2) return lines;
    omp_set_max_active_levels(0);
    cv::cvtColor(frameMat(picture)(crop), m_small, cv::COLOR_BGRA2GRAY);
    if (cv::mean(m_small)[0] < darkStillMean) cv::bitwise_not(m_small, m_small);
    // Three times larger: glyphs of 13 pixels then stand as tall as the engine reads best.
    constexpr double scale = 3;
    const int w = int(std::lround(crop.width * scale)), h = int(std::lround(crop.height * scale));
    m_gray.resize(std::size_t(w) * std::size_t(h));
    cv::Mat gray(h, w, CV_8UC1, m_gray.data(), std::size_t(w));
    cv::resize(m_small, gray, gray.size(), 0, 0, cv::INTER_CUBIC);
    if (how == Rereading::binarized) cv::threshold(gray, gray, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // A white border: the engine misreads glyphs that touch the picture's edge.
    const int border = int(std::lround(crop.height * scale / 2));
    cv::Mat framed;
    cv::copyMakeBorder(gray, framed, border, border, border, border, cv::BORDER_CONSTANT, cv::Scalar(255));
    const int fw = framed.cols, fh = framed.rows;
    m_gray.assign(framed.datastart, framed.dataend);
    framed.setTo(0);
    m_api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    if (how == Rereading::digitsOnly) m_api->SetVariable("tessedit_char_whitelist", "0123456789");
    const double sx = 1.0 / (scale * pw), sy = 1.0 / (scale * ph);
    lines = readGray(fw, fh, int(std::lround(screenPixelsPerInch * scale)), [&](int left, int top, int right, int bottom) {
        return Rect(crop.x / double(pw) + (left - border) * sx, crop.y / double(ph) + (top - border) * sy,
                    (right - left) * sx, (bottom - top) * sy);
    });
    m_api->SetVariable("tessedit_char_whitelist", "");
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    m_api->Clear();
    std::fill(m_gray.begin(), m_gray.end(), 0);
    m_small.setTo(0);
    return lines;
}

double TesseractTextRecognizer::glyphHeight(const cv::Mat& region) {
    cv::threshold(region, m_ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(m_ink, labels, stats, centres, 8, CV_32S);
    std::vector<int> heights;
    for (int k = 1; k < n; ++k) {
        const int w = stats.at<int>(k, cv::CC_STAT_WIDTH), h = stats.at<int>(k, cv::CC_STAT_HEIGHT);
        // Glyphs, not specks, rules or the frames of fields.
        if (h >= 4 && h <= 64 && w <= 2 * h) heights.push_back(h);
    }
    m_ink.setTo(0);
    if (heights.empty()) return 0;
    auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

bool TesseractTextRecognizer::inkIsLight(const cv::Mat& region, const cv::Mat& mask, bool darkGround) {
    // The ground is the panel's middle grey (strokes are thin); the ink is the side of it with
    // more pixels well away from it. A ground of middle grey (a coloured card, a selection)
    // holds light text as often as dark: its own ground's brightness cannot tell.
    constexpr int away = 40;
    const int bins = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const int channels[] = {0};
    cv::calcHist(&region, 1, channels, mask, m_histogram, 1, &bins, ranges);
    const double total = cv::sum(m_histogram)[0];
    double below = 0;
    int ground = 0;
    while (ground < bins - 1 && below + m_histogram.at<float>(ground) < total / 2) below += m_histogram.at<float>(ground++);
    double darker = 0, lighter = 0;
    for (int g = 0; g < bins; ++g) {
        if (g < ground - away) darker += m_histogram.at<float>(g);
        else if (g > ground + away) lighter += m_histogram.at<float>(g);
    }
    return lighter == darker ? darkGround : lighter > darker;
}

std::vector<TesseractTextRecognizer::Panel> TesseractTextRecognizer::panels(const cv::Mat& gray) {
    // The still in cells of a few pixels, each the mean grey of its pixels: text strokes are
    // thinner than a cell, so a cell shows the ground it lies on. A median over cells drops
    // the odd cell of a bold glyph or an icon.
    const int cw = std::max(1, gray.cols / panelCell), ch = std::max(1, gray.rows / panelCell);
    cv::resize(gray, m_cells, cv::Size(cw, ch), 0, 0, cv::INTER_AREA);
    cv::medianBlur(m_cells, m_cells, 3);
    const double fx = double(gray.cols) / cw, fy = double(gray.rows) / ch;
    std::vector<Panel> found;
    for (const bool dark : {false, true}) {
        cv::Mat ground = dark ? m_cells < darkStillMean : m_cells >= darkStillMean;
        cv::Mat labels, stats, centres;
        const int n = cv::connectedComponentsWithStats(ground, labels, stats, centres, 4, CV_32S);
        for (int k = 1; k < n; ++k) {
            const int area = stats.at<int>(k, cv::CC_STAT_AREA);
            const cv::Rect cells(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                                 stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
            // Too small to hold a line of text: a button, an icon, a glyph's inside.
            if (area < minPanelCells || cells.height < 3 || cells.width < 4) continue;
            // One cell of room around it, so that glyphs on its edge are whole.
            const cv::Rect grown = cv::Rect(cells.x - 1, cells.y - 1, cells.width + 2, cells.height + 2) &
                                   cv::Rect(0, 0, cw, ch);
            cv::Mat mask = labels(grown) == k;
            cv::dilate(mask, mask, cv::Mat());
            const int x0 = int(std::lround(grown.x * fx)), y0 = int(std::lround(grown.y * fy));
            const int x1 = grown.br().x == cw ? gray.cols : int(std::lround(grown.br().x * fx));
            const int y1 = grown.br().y == ch ? gray.rows : int(std::lround(grown.br().y * fy));
            Panel panel{cv::Rect(x0, y0, x1 - x0, y1 - y0), dark, {}};
            cv::resize(mask, panel.mask, panel.rect.size(), 0, 0, cv::INTER_NEAREST);
            found.push_back(std::move(panel));
        }
    }
    // A still too small for panels (a crop, a field) is one panel.
    if (found.empty())
        found.push_back({cv::Rect(0, 0, gray.cols, gray.rows), cv::mean(gray)[0] < darkStillMean,
                         cv::Mat(gray.size(), CV_8UC1, cv::Scalar(255))});
    std::sort(found.begin(), found.end(),
              [](const Panel& a, const Panel& b) { return std::pair(a.rect.y, a.rect.x) < std::pair(b.rect.y, b.rect.x); });
    return found;
}

std::vector<RecognizedLine> TesseractTextRecognizer::recognize(const Frame& picture) {
    std::vector<RecognizedLine> lines;
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return lines;
    // Tesseract splits every step of its line recogniser over a team of OpenMP threads, a few
    // microseconds of work each, and every step waits for the whole team; the team's threads
    // spin while they wait. On a busy machine (or next to our own pool of one recogniser per
    // thread) they cost more than they save, so the recogniser runs on its caller's thread
    // alone. OpenMP keeps this setting per thread, and a thread started later (a scan's
    // workers) does not inherit it: it is made on every call, on the thread that does the work.
    omp_set_max_active_levels(0);
    // Sauvola's threshold, from the grey about each pixel, not one for the whole picture: a
    // panel holds fields, title bars and selections of other greys, and text of 12 pixels has
    // strokes too faint for a global threshold. It missed a third fewer secrets than Otsu's on
    // generated desktops, for about 3 % more time. A line read again keeps Otsu's: it is one
    // ground, and its readings were weighed with that threshold.
    m_api->SetVariable("thresholding_method", "2");
    const int pw = picture.width(), ph = picture.height();
    cv::cvtColor(frameMat(picture), m_small, cv::COLOR_BGRA2GRAY);
    // A screen holds light and dark windows side by side. Tesseract finds lines and letters in
    // dark text on a light ground and thresholds a picture as a whole: read at once, a dark
    // window's text is lost or joined on one row with a light one's. Each panel of one ground
    // is read alone, dark ones inverted, the rest of the still blanked out around it.
    for (const Panel& panel : panels(m_small)) {
        cv::Mat region = m_small(panel.rect);
        if (inkIsLight(region, panel.mask, panel.dark)) cv::bitwise_not(region, m_region);
        else region.copyTo(m_region);
        m_region.setTo(255, panel.mask == 0);
        // The engine reads glyphs best some 20 pixels tall and misses many below 10: a panel of
        // small text (browser and form text, 12 to 16 pixels) is read enlarged as well, since
        // each size reads some keys the other misreads; larger text is read as it is alone, as
        // enlarged it reads worse. Both readings' lines are kept.
        const bool small = m_upscale > 1 && glyphHeight(m_region) < smallGlyphHeight;
        for (const double scale : {1.0, m_upscale}) {
            if (scale != 1.0 && !small) break;
            readPanel(panel, scale, pw, ph, lines);
        }
        m_region.setTo(0);
    }
    m_api->SetVariable("thresholding_method", "0");
    // Drop the engine's copy of the picture and of what it read.
    m_api->Clear();
    std::fill(m_gray.begin(), m_gray.end(), 0);
    m_small.setTo(0);
    m_cells.setTo(0);
    return lines;
}

void TesseractTextRecognizer::readPanel(const Panel& panel, double scale, int pw, int ph, std::vector<RecognizedLine>& lines) {
    const int w = int(std::lround(panel.rect.width * scale)), h = int(std::lround(panel.rect.height * scale));
    m_gray.resize(std::size_t(w) * std::size_t(h));
    cv::Mat gray(h, w, CV_8UC1, m_gray.data(), std::size_t(w));
    if (w == panel.rect.width && h == panel.rect.height) m_region.copyTo(gray);
    else cv::resize(m_region, gray, gray.size(), 0, 0, cv::INTER_CUBIC);
    const double sx = 1.0 / (scale * pw), sy = 1.0 / (scale * ph);
    const double ox = panel.rect.x / double(pw), oy = panel.rect.y / double(ph);
    auto read = readGray(w, h, int(std::lround(screenPixelsPerInch * scale)), [&](int left, int top, int right, int bottom) {
        return Rect(ox + left * sx, oy + top * sy, (right - left) * sx, (bottom - top) * sy);
    });
    std::move(read.begin(), read.end(), std::back_inserter(lines));
}

}  // namespace tessary
