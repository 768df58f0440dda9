#include "platform/vision/TesseractTextRecognizer.h"

#include "platform/image/FrameMat.h"
#include "platform/vision/GlyphAlternatives.h"
#include "platform/vision/VisionLog.h"

#include <QFileInfo>

#include <omp.h>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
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
// The fewest cells of ground a panel holds to be read: about two lines of 12-pixel text in a field.
constexpr int minPanelCells = 24;
// Cells whose greys spread less than this about their mean (a standard deviation) show ground
// alone: no stroke of text crosses them.
constexpr float groundSpread = 6;
// Neighbouring cells of ground are one stretch when their greys differ by no more than this: a
// desktop's gradient stays one, a window's ground, its fields and the desktop differ by more.
constexpr float groundStep = 4;
// How many cells from its ground a stretch's text may reach: glyphs of 32 pixels, and a line
// that touches the stretch's edge.
constexpr int textReach = 3;
// How many busy cells a stretch of ground crosses to ground of its grey beyond them: a line of
// text of 16 pixels, not the gap between two windows.
constexpr int textCrossing = 3;
// The fewest cells of text on no stretch of ground that are read.
constexpr int minRestCells = 6;
// The cells of blank room about a panel's text: the engine's line finder splits a line of large
// text cropped close into parts.
constexpr int panelRoom = 6;
// A panel's ink is told both ways when its lesser side holds this share of the greater.
constexpr double bothWays = 0.6;
// The glyph height that small text is enlarged to at the least.
constexpr double smallReadHeight = 15;
// The share of a panel's ink pixels, from its far end, whose grey is taken for its ink's own:
// the middle of its strokes, not their darkest specks.
constexpr double inkCore = 0.5;
// Greys away from a panel's ground that run 2 × this + 1 pixels wide both ways are ground of
// another stretch, not strokes: 7 pixels, wider than the strokes of text of 32 pixels.
constexpr int wideRun = 3;
// Panels whose glyphs are mostly shorter than this are read enlarged only: read as they are,
// glyphs of 7 pixels and less (text of 16 pixels or less recorded at 720p) gave garbled lines,
// whose boxes strayed over the lines about them, at the cost of a reading.
constexpr double tinyGlyphHeight = 8;

// Sets in `cells` every run of busy cells that touches a cell set in it, along the rows that
// hold a cell of `ground` and within the columns of `span`.
void takeWholeRows(cv::Mat& cells, const cv::Mat& busy, const cv::Mat& ground, const cv::Rect& span) {
    const int first = std::max(span.x, 0), last = std::min(span.br().x, cells.cols);
    for (int y = 0; y < cells.rows; ++y) {
        if (cv::countNonZero(ground.row(y)) == 0) continue;
        uchar* row = cells.ptr<uchar>(y);
        const uchar* b = busy.ptr<uchar>(y);
        for (int x = first; x < last;) {
            if (!b[x]) {
                ++x;
                continue;
            }
            int end = x;
            bool touches = x > 0 && row[x - 1];
            for (; end < last && b[end]; ++end) touches = touches || row[end];
            if (end < cells.cols && row[end]) touches = true;
            if (touches) std::fill(row + x, row + end, uchar(255));
            x = end;
        }
    }
}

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
        if (m_alternatives) addGlyphAlternatives(*it, line.text.size(), text, line.alternatives);
        int left = 0, top = 0, right = 0, bottom = 0;
        Rect box;
        if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) box = toUnit(left, top, right, bottom);
        line.text += text;
        line.boxes.insert(line.boxes.end(), std::size_t(text.size()), box);
    } while (it->Next(tesseract::RIL_SYMBOL));
    endLine();
    return lines;
}

std::vector<RecognizedLine> TesseractTextRecognizer::reread(const Frame& picture, const Rect& region, Rereading how,
                                                            double scale) {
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
    scale = std::isfinite(scale) ? std::clamp(scale, 1.0, 6.0) : 3.0;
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
    // A line is read again because a character of it may be misread: the engine keeps the
    // other characters it weighed for each one, at little cost on one line.
    m_api->SetVariable("lstm_choice_mode", "2");
    m_alternatives = true;
    lines = readGray(fw, fh, int(std::lround(screenPixelsPerInch * scale)), [&](int left, int top, int right, int bottom) {
        return Rect(crop.x / double(pw) + (left - border) * sx, crop.y / double(ph) + (top - border) * sy,
                    (right - left) * sx, (bottom - top) * sy);
    });
    m_alternatives = false;
    m_api->SetVariable("lstm_choice_mode", "0");
    m_api->SetVariable("tessedit_char_whitelist", "");
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    m_api->Clear();
    std::fill(m_gray.begin(), m_gray.end(), 0);
    m_small.setTo(0);
    return lines;
}

double TesseractTextRecognizer::glyphHeight(const cv::Mat& region, int ground) {
    // Ink is what lies darker than the ground. Greys lighter than it (the blank room about the
    // panel, a black desktop about a dark window once inverted) are the ground too: left as they
    // are, the threshold splits them from the ground and takes the whole ground for one glyph.
    cv::min(region, ground, m_ink);
    cv::threshold(m_ink, m_ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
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

TesseractTextRecognizer::Tone TesseractTextRecognizer::toneOf(const cv::Mat& region, const cv::Mat& mask) {
    // The ground is the panel's middle grey (strokes are thin); the ink is the side of it with
    // more pixels well away from it. Where both sides hold about as many (a coloured card with
    // a selection in it, a photo), the panel is read both ways; where neither holds any, the
    // ground's own brightness decides.
    constexpr int away = 40;
    const int bins = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const int channels[] = {0};
    cv::calcHist(&region, 1, channels, mask, m_histogram, 1, &bins, ranges);
    const double total = cv::sum(m_histogram)[0];
    Tone tone;
    double below = 0;
    while (tone.ground < bins - 1 && below + m_histogram.at<float>(tone.ground) < total / 2)
        below += m_histogram.at<float>(tone.ground++);
    // Ink is thin: greys away from the ground that fill wider than a stroke are ground of
    // another stretch (the black desktop about a dark window in an Area take, a field, a
    // title bar), and counted as ink they made a dark window's ground look as if it could be
    // read either way.
    cv::compare(region, tone.ground - away, m_thick, cv::CMP_LT);
    cv::compare(region, tone.ground + away, m_other, cv::CMP_GT);
    cv::bitwise_or(m_thick, m_other, m_thick);
    cv::morphologyEx(m_thick, m_thick, cv::MORPH_OPEN, cv::Mat(), cv::Point(-1, -1), wideRun);
    cv::bitwise_not(m_thick, m_thick);
    cv::bitwise_and(mask, m_thick, m_other);
    cv::calcHist(&region, 1, channels, m_other, m_histogram, 1, &bins, ranges);
    m_thick.setTo(0);
    m_other.setTo(0);
    double darker = 0, lighter = 0;
    for (int g = 0; g < bins; ++g) {
        if (g < tone.ground - away) darker += m_histogram.at<float>(g);
        else if (g > tone.ground + away) lighter += m_histogram.at<float>(g);
    }
    // The ink's own grey on each side: the grey that a share of its pixels reach.
    tone.darkest = 0;
    for (double seen = 0; tone.darkest < tone.ground && (seen += m_histogram.at<float>(tone.darkest)) <= inkCore * darker;)
        ++tone.darkest;
    tone.lightest = bins - 1;
    for (double seen = 0; tone.lightest > tone.ground && (seen += m_histogram.at<float>(tone.lightest)) <= inkCore * lighter;)
        --tone.lightest;
    if (lighter == darker) tone.ink = tone.ground < darkStillMean ? Ink::light : Ink::dark;
    else if (std::min(lighter, darker) >= bothWays * std::max(lighter, darker)) tone.ink = Ink::either;
    else tone.ink = lighter > darker ? Ink::light : Ink::dark;
    return tone;
}

std::vector<TesseractTextRecognizer::Panel> TesseractTextRecognizer::panels(const cv::Mat& gray) {
    // The still in cells of a few pixels, each with the mean of its greys and how far they
    // spread about it: a cell that no stroke crosses shows its ground alone. Neighbouring cells
    // of ground of about one grey are one stretch of ground (a window, a field, a title bar, the
    // desktop), whatever its brightness: a dark window on a middle-dark desktop is a stretch of
    // its own, read at its own polarity, as is one on a black ground.
    const int cw = std::max(1, gray.cols / panelCell), ch = std::max(1, gray.rows / panelCell);
    const cv::Size cellSize(cw, ch);
    gray.convertTo(m_float, CV_32F);
    cv::resize(m_float, m_cells, cellSize, 0, 0, cv::INTER_AREA);
    cv::multiply(m_float, m_float, m_float);
    cv::resize(m_float, m_spread, cellSize, 0, 0, cv::INTER_AREA);
    cv::Mat meanSquared;
    cv::multiply(m_cells, m_cells, meanSquared);
    m_spread -= meanSquared;
    const cv::Mat busy = m_spread >= groundSpread * groundSpread;
    cv::Mat labels(cellSize, CV_32S, cv::Scalar(0));
    struct Stretch {
        int area = 0;
        cv::Rect box;
        cv::Point seed;  // its first cell
    };
    std::vector<Stretch> stretches(1);
    // A stretch goes on across a few busy cells (a line of text cuts a window's ground into
    // bands joined only at its margins) to ground of the grey it left.
    struct Step {
        cv::Point at;
        float grey;
        int busyRun;
    };
    std::deque<Step> queue;
    cv::Mat crossed(cellSize, CV_32S, cv::Scalar(0));  // the stretch that last crossed a busy cell
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (busy.at<uchar>(y, x) || labels.at<int>(y, x)) continue;
            const int id = int(stretches.size());
            Stretch stretch{0, cv::Rect(x, y, 1, 1), cv::Point(x, y)};
            labels.at<int>(y, x) = id;
            queue.assign(1, Step{cv::Point(x, y), m_cells.at<float>(y, x), 0});
            while (!queue.empty()) {
                const Step p = queue.front();
                queue.pop_front();
                if (p.busyRun == 0) {
                    ++stretch.area;
                    stretch.box |= cv::Rect(p.at, cv::Size(1, 1));
                }
                for (const cv::Point d : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
                    const cv::Point q = p.at + d;
                    if (q.x < 0 || q.y < 0 || q.x >= cw || q.y >= ch || labels.at<int>(q)) continue;
                    if (busy.at<uchar>(q)) {
                        if (p.busyRun >= textCrossing || crossed.at<int>(q) == id) continue;
                        crossed.at<int>(q) = id;
                        queue.push_back({q, p.grey, p.busyRun + 1});
                        continue;
                    }
                    if (std::abs(m_cells.at<float>(q) - p.grey) > groundStep) continue;
                    labels.at<int>(q) = id;
                    queue.push_back({q, m_cells.at<float>(q), 0});
                }
            }
            stretches.push_back(stretch);
        }
    // Each stretch large enough to hold a line of text takes the text on it: the busy cells a
    // few steps from its ground, and whatever it encloses.
    struct Candidate {
        cv::Mat filled;  // cells, the still's grid
        int area = 0;
        cv::Point seed;
    };
    std::vector<Candidate> candidates;
    const cv::Mat reach = busy.clone();
    std::vector<cv::Point> points, hull;
    for (int k = 1; k < int(stretches.size()); ++k) {
        const Stretch& st = stretches[std::size_t(k)];
        // Too small to hold a line of text: a button, an icon, a glyph's inside.
        if (st.area < minPanelCells || st.box.height < 3 || st.box.width < 4) continue;
        cv::Mat grown = labels == k;
        cv::Mat allowed = grown | reach;
        for (int step = 0; step < textReach; ++step) {
            cv::dilate(grown, grown, cv::Mat());
            grown &= allowed;
        }
        // Its hull: lines of small text packed close leave no ground along a window's margin,
        // and a line that leaves the stretch's outline would be read in two parts.
        cv::findNonZero(grown, points);
        cv::convexHull(points, hull);
        Candidate c{cv::Mat(cellSize, CV_8UC1, cv::Scalar(0)), 0, st.seed};
        cv::fillConvexPoly(c.filled, hull, cv::Scalar(255));
        // A line it holds is taken whole, along its row of busy cells. Small text packed close
        // (lines of 12 pixels recorded at 720p, 14 pixels apart) leaves no cell of ground
        // between its lines, nor in a margin narrower than a cell: a window's ground shows only
        // beyond the ends of short lines, and the starts of long lines lay outside the hull,
        // cut off from their panel. Only rows beside its own ground and within the reach of its
        // span: the lines above and below a field, and the label before it, are its window's.
        takeWholeRows(c.filled, reach, labels == k,
                      cv::Rect(st.box.x - textReach, st.box.y, st.box.width + 2 * textReach, st.box.height));
        c.area = cv::countNonZero(c.filled);
        candidates.push_back(std::move(c));
    }
    // A busy cell between the grounds of two stretches is their edge (a window's border, its
    // shadow), not text: a stretch whose only busy cells are edges holds nothing to read.
    std::vector<int> candidateOf(stretches.size(), -1);
    for (std::size_t k = 0, c = 0; k < stretches.size(); ++k)
        if (c < candidates.size() && labels.at<int>(candidates[c].seed) == int(k)) candidateOf[k] = int(c++);
    cv::Mat text = busy.clone();
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (!text.at<uchar>(y, x)) continue;
            int first = -1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const cv::Point q(x + dx, y + dy);
                    if (q.x < 0 || q.y < 0 || q.x >= cw || q.y >= ch) continue;
                    const int c = candidateOf[std::size_t(labels.at<int>(q))];
                    if (c < 0) continue;
                    if (first < 0) first = c;
                    else if (c != first) text.at<uchar>(y, x) = 0;
                }
        }
    const double fx = double(gray.cols) / cw, fy = double(gray.rows) / ch;
    std::vector<Panel> found;
    // A panel of the cells in `cells` about the text in `ink`, with room around it so that
    // glyphs on its edge are whole: only the part of a stretch that holds text is read.
    auto addPanel = [&](const cv::Mat& cells, const cv::Mat& ink) {
        const cv::Rect box = cv::boundingRect(ink);
        const cv::Rect grown = cv::Rect(box.x - panelRoom, box.y - panelRoom, box.width + 2 * panelRoom,
                                        box.height + 2 * panelRoom) &
                               cv::Rect(0, 0, cw, ch);
        // The room takes in the busy cells about it (glyphs' edges), never another stretch's
        // ground: a wide dark margin about a light window reads to the engine as a picture.
        cv::Mat mask;
        cv::dilate(cells(grown), mask, cv::Mat());
        mask &= cells(grown) | busy(grown);
        const int x0 = int(std::lround(grown.x * fx)), y0 = int(std::lround(grown.y * fy));
        const int x1 = grown.br().x == cw ? gray.cols : int(std::lround(grown.br().x * fx));
        const int y1 = grown.br().y == ch ? gray.rows : int(std::lround(grown.br().y * fy));
        Panel panel{cv::Rect(x0, y0, x1 - x0, y1 - y0), {}};
        cv::resize(mask, panel.mask, panel.rect.size(), 0, 0, cv::INTER_NEAREST);
        found.push_back(std::move(panel));
    };
    cv::Mat claimed(cellSize, CV_8UC1, cv::Scalar(0)), inner, own, ink;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        claimed |= c.filled;
        // The stretches it encloses are panels of their own; it reads only the rest.
        own = c.filled.clone();
        inner = cv::Mat::zeros(cellSize, CV_8UC1);
        for (std::size_t j = 0; j < candidates.size(); ++j)
            if (j != k && candidates[j].area < c.area && c.filled.at<uchar>(candidates[j].seed))
                inner |= candidates[j].filled;
        own.setTo(0, inner);
        // A stretch with no text of its own (an empty desktop, a title bar) is not read.
        cv::dilate(inner, inner, cv::Mat());
        ink = own & text & ~inner;
        if (cv::countNonZero(ink) == 0) continue;
        addPanel(own, ink);
    }
    // Text on no stretch of ground (over a photo, on a gradient of its own) is read in parts of
    // its own.
    const cv::Mat rest = text & ~claimed;
    cv::Mat restLabels, stats, centres;
    const int n = cv::connectedComponentsWithStats(rest, restLabels, stats, centres, 8, CV_32S);
    for (int k = 1; k < n; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) >= minRestCells) {
            const cv::Mat part = restLabels == k;
            addPanel(part, part);
        }
    // A still too small for panels (a crop, a field) is one panel.
    if (candidates.empty() && found.empty())
        found.push_back({cv::Rect(0, 0, gray.cols, gray.rows), cv::Mat(gray.size(), CV_8UC1, cv::Scalar(255))});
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
        const cv::Mat region = m_small(panel.rect);
        const Tone tone = toneOf(region, panel.mask);
        const Ink ink = tone.ink;
        for (const bool invert : {false, true}) {
            if (invert ? ink == Ink::dark : ink == Ink::light) continue;
            if (invert) cv::bitwise_not(region, m_region);
            else region.copyTo(m_region);
            m_region.setTo(255, panel.mask == 0);
            // The engine reads glyphs best some 20 pixels tall and misses many below 10: a panel
            // of small text (browser and form text, 12 to 16 pixels) is read enlarged as well,
            // since each size reads some keys the other misreads; larger text is read as it is
            // alone, as enlarged it reads worse. Both readings' lines are kept. Text smaller
            // still (a screen recorded at 720p) is enlarged further, to the size the first
            // enlargement gives text of 12 pixels.
            const int groundGrey = invert ? 255 - tone.ground : tone.ground;
            const double glyphs = glyphHeight(m_region, groundGrey);
            const bool small = m_upscale > 1 && glyphs > 0 && glyphs < smallGlyphHeight;
            const double enlarged = small ? std::clamp(smallReadHeight / glyphs, m_upscale, 4.0) : 1.0;
            // Small text has its ground made white and its ink's core black. Recorded small and
            // blurred by the encoder, its strokes are faint, and on the grey ground of a dark
            // window (inverted) the local threshold took most of them for ground. Large text
            // is left as it is: its strokes are solid, and thickened they read worse.
            const int inkGrey = invert ? 255 - tone.lightest : tone.darkest;
            if (small && groundGrey > inkGrey)
                m_region.convertTo(m_region, CV_8U, 255.0 / (groundGrey - inkGrey), -255.0 * inkGrey / (groundGrey - inkGrey));
            if (!small || glyphs >= tinyGlyphHeight) readPanel(panel, 1.0, pw, ph, lines);
            if (small) readPanel(panel, enlarged, pw, ph, lines);
            m_region.setTo(0);
        }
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
    // Bicubic: bilinear read fewer items of small text recorded at 720p, and Lanczos, though it
    // read a few more there, lost keys of 13 pixels that bicubic reads.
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
