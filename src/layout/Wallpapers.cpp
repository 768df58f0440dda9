/*
 * Lists the wallpapers a user can pick from and turns the id of one into a picture of a wanted
 * size. An id is either the generated prefix with a number, painted from a colour recipe, or the
 * path of a picture file, decoded and cropped to cover the size; the generated form is tried
 * first. The built-in and system lists are gathered once per process, while the user's own folder
 * is read again on each call. Failures come back as null frames, empty optionals or entries left
 * out.
 */
#include "layout/Wallpapers.h"

#include "layout/AppFolders.h"
#include "platform/files/Files.h"
#include "platform/image/ImageOps.h"
#include "platform/image/PictureFile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tessary {

namespace {

// The built-in list spells this prefix out again in its ids, so the two must change together.
constexpr const char* generatedPrefix = "tessary:";

// Only the path's extension is lower-cased, so `types` must be given in lower case and without the
// dot.
bool hasExtension(const QString& path, std::initializer_list<const char*> types) {
    const QString ext = files::pathExtension(path).toLower();
    if (ext.isEmpty()) return false;
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return ext == QLatin1String(t); });
}

// "tessary:" followed by a decimal integer (optional sign, digits only, fitting 64 bits).
std::optional<long long> generatedIndex(const QString& id) {
    if (!id.startsWith(QLatin1String(generatedPrefix))) return std::nullopt;
    const QStringView rest = QStringView(id).mid(int(std::strlen(generatedPrefix)));
    qsizetype i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-')) {
        negative = rest[i] == u'-';
        ++i;
    }
    // A bare prefix or a lone sign has no digits and is not an index.
    if (i >= rest.size()) return std::nullopt;
    long long value = 0;
    for (; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so value * 10 + digit cannot overflow. With value
        // 922337203685477580, a next digit 7 just fits, while for 8 the limit drops to
        // 922337203685477579 and the id is refused.
        if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Rounds to whole pixels. NaN, infinities, negatives and sizes below half a pixel give 0, which
// the callers answer with a null frame.
int pixels(double v) { return v > 0 && std::isfinite(v) ? int(std::lround(v)) : 0; }

// Cuts only the last extension: "lake.v2.png" becomes "lake.v2".
QString titleOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Picture files directly inside `folder` (hidden ones included, as the desktop's folders are
// read whole), in the folder's name order.
QStringList pictureFiles(const QString& folder, bool (*accepts)(const QString&), QDir::Filters extra = {}) {
    QStringList out;
    const QDir dir(folder);
    if (!dir.exists()) return out;
    // Hidden files appear only when the caller passes QDir::Hidden in `extra`, as the system lists
    // do and the user's folder does not.
    const auto entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | extra, QDir::Name);
    for (const QFileInfo& info : entries)
        if (accepts(info.fileName())) out << info.absoluteFilePath();
    return out;
}

// The largest picture of a wallpaper package, judged by the "<W>x<H>" file names the packages
// use; the first picture when no name says its size.
QString largestPackagePicture(const QStringList& pictures) {
    QString best;
    // Starting below zero lets the first picture win even with area 0, and the strict comparison
    // below keeps the earlier of two equal sizes. An empty list returns an empty path, which the
    // caller skips.
    long long bestArea = -1;
    for (const QString& p : pictures) {
        const QStringList parts = titleOf(p).split(u'x');
        long long area = 0;
        // "3840x2160" gives 8294400 and beats "1920x1080" with 2073600. Parts that are not numbers
        // convert to 0, so such names never beat a sized one.
        if (parts.size() == 2) area = parts[0].toLongLong() * parts[1].toLongLong();
        if (area > bestArea) {
            bestArea = area;
            best = p;
        }
    }
    return best;
}

// The picture the GNOME desktop shows, from its settings ("picture-uri" and the dark variant).
QStringList gnomeDesktopPictures() {
    QStringList out;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) return out;
    for (const char* key : {"picture-uri", "picture-uri-dark"}) {
        QProcess process;
        process.start(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key)});
        // A hanging tool holds the calling thread for about 2.5 seconds per key at most; a failed
        // key is skipped and the other one still tried.
        if (!process.waitForFinished(2000) || process.exitCode() != 0) {
            process.kill();
            process.waitForFinished(500);
            continue;
        }
        QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) value = value.mid(1, value.size() - 2);
        const QUrl url(value);
        const QString path = url.isLocalFile() ? url.toLocalFile() : (value.startsWith(u'/') ? value : QString());
        if (!path.isEmpty()) out << path;
    }
    return out;
}

}  // namespace

QString toString(Wallpapers::Collection collection) {
    switch (collection) {
    case Wallpapers::Collection::tessary: return QStringLiteral("tessary");
    case Wallpapers::Collection::macOS: return QStringLiteral("macOS");
    case Wallpapers::Collection::mine: return QStringLiteral("mine");
    }
    return {};
}

// Compares against toString, so each name is spelled in one place. The match is case-sensitive,
// and a new collection must be added to this list to be found.
std::optional<Wallpapers::Collection> collectionFromString(const QString& name) {
    for (auto c : {Wallpapers::Collection::tessary, Wallpapers::Collection::macOS, Wallpapers::Collection::mine})
        if (toString(c) == name) return c;
    return std::nullopt;
}

// Judges by name alone without opening the file; a file with a fitting name may still fail to
// decode later.
bool Wallpapers::isUserPictureType(const QString& path) {
    return hasExtension(path, {"heic", "jpg", "jpeg", "png", "tiff", "webp"});
}

bool Wallpapers::isSystemPictureType(const QString& path) { return hasExtension(path, {"heic", "jpg", "jpeg", "png"}); }

// The position in this list is the number in the id, so inserting, removing or reordering entries
// changes what a stored id paints; appending does not. A glow's centre is given in fractions of
// the width and height, its radius as a fraction of the width.
const std::vector<Wallpapers::Recipe>& Wallpapers::recipes() {
    static const std::vector<Recipe> list = {
        {0.10, 0.07, 0.28, {{0.48, 0.30, 0.98, {0.20, 0.25}, 0.55}, {0.12, 0.55, 0.98, {0.85, 0.80}, 0.60}}},
        {0.20, 0.05, 0.12, {{0.98, 0.42, 0.32, {0.15, 0.80}, 0.60}, {0.88, 0.22, 0.58, {0.80, 0.20}, 0.55}}},
        {0.02, 0.12, 0.20, {{0.05, 0.62, 0.78, {0.30, 0.30}, 0.60}, {0.15, 0.85, 0.65, {0.90, 0.90}, 0.50}}},
        {0.05, 0.14, 0.10, {{0.30, 0.82, 0.52, {0.75, 0.25}, 0.55}, {0.92, 0.85, 0.35, {0.10, 0.90}, 0.45}}},
        {0.16, 0.10, 0.22, {{0.98, 0.64, 0.82, {0.20, 0.20}, 0.55}, {0.62, 0.55, 0.98, {0.85, 0.75}, 0.60}}},
        {0.08, 0.08, 0.10, {{0.32, 0.34, 0.40, {0.25, 0.20}, 0.60}, {0.18, 0.20, 0.26, {0.80, 0.85}, 0.60}}},
        {0.03, 0.03, 0.10, {{0.28, 0.12, 0.62, {0.85, 0.15}, 0.50}, {0.05, 0.25, 0.55, {0.10, 0.85}, 0.55}}},
        {0.86, 0.86, 0.90, {{0.98, 0.96, 0.92, {0.25, 0.20}, 0.60}, {0.80, 0.84, 0.98, {0.85, 0.85}, 0.60}}},
        {0.30, 0.10, 0.02, {{0.99, 0.62, 0.15, {0.30, 0.75}, 0.60}, {0.95, 0.30, 0.12, {0.85, 0.20}, 0.50}}},
        {0.02, 0.10, 0.18, {{0.45, 0.85, 0.98, {0.50, 0.00}, 0.55}, {0.10, 0.30, 0.85, {0.50, 1.00}, 0.60}}},
        {0.14,
         0.02,
         0.16,
         {{0.95, 0.25, 0.70, {0.10, 0.30}, 0.50},
          {0.35, 0.20, 0.95, {0.90, 0.60}, 0.55},
          {0.98, 0.70, 0.35, {0.50, 1.00}, 0.40}}},
        {0.92, 0.88, 0.82, {{0.98, 0.78, 0.62, {0.20, 0.85}, 0.55}, {0.75, 0.85, 0.95, {0.85, 0.15}, 0.50}}},
    };
    return list;
}

const std::vector<Wallpapers::Item>& Wallpapers::tessary() {
    static const std::vector<Item> list = [] {
        std::vector<Item> items;
        // Ids count from 0 and titles from 1: "tessary:0" is shown as "Studio 1".
        for (int i = 0; i < int(recipes().size()); ++i)
            items.push_back({QStringLiteral("tessary:%1").arg(i), QStringLiteral("Studio %1").arg(i + 1)});
        return items;
    }();
    return list;
}

Frame Wallpapers::generated(long long index, Size size) {
    const int w = pixels(size.width), h = pixels(size.height);
    if (w <= 0 || h <= 0) return {};
    const auto& all = recipes();
    // A number outside the list still gives a picture: with twelve recipes, 99 paints the last one
    // and -5 the first.
    const Recipe& recipe = all[std::size_t(std::clamp<long long>(index, 0, (long long)all.size() - 1))];
    Frame frame = Frame::allocate(w, h);
    if (frame.isNull()) return {};
    image::fill(frame, {recipe.red, recipe.green, recipe.blue, 1});
    {
        // The inner block ends the painter before the blur below works on the frame.
        QImage canvas = frame.image();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const Glow& g : recipe.glows) {
            // Measured on the width alone, so a glow stays a circle in any shape of frame: 0.55 at
            // 1920 pixels wide is a radius of 1056.
            const double radius = w * g.radius;
            if (radius <= 0) continue;
            QRadialGradient gradient(QPointF(w * g.center.x, h * g.center.y), radius);
            gradient.setColorAt(0, QColor::fromRgbF(float(g.red), float(g.green), float(g.blue), 0.95f));
            // Beyond the radius the gradient repeats this last, fully transparent stop, so filling
            // the whole frame colours only the circle. Later glows lie over earlier ones.
            gradient.setColorAt(1, QColor::fromRgbF(float(g.red), float(g.green), float(g.blue), 0.0f));
            painter.fillRect(QRectF(0, 0, w, h), gradient);
        }
    }
    // The sigma follows the width (57.6 pixels at 1920), which keeps a thumbnail looking like the
    // full-size picture.
    image::gaussianBlur(frame, frame, w * 0.03);
    return frame;
}

Frame Wallpapers::fill(const Frame& picture, Size size) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    const int w = pixels(size.width), h = pixels(size.height);
    if (w <= 0 || h <= 0) return {};
    // The larger ratio covers the whole target and the overhang is cut evenly on both sides. A
    // 4000 × 3000 picture in 1920 × 1080 has ratios 0.48 and 0.36; at 0.48 it becomes 1920 × 1440,
    // placed at y = -180.
    const double s = std::max(double(w) / picture.width(), double(h) / picture.height());
    const double sw = picture.width() * s, sh = picture.height() * s;
    Frame out = Frame::allocate(w, h);
    if (out.isNull()) return {};
    image::drawScaled(picture, out, Rect((w - sw) / 2, (h - sh) / 2, sw, sh), 1, BlendMode::copy);
    return out;
}

Frame Wallpapers::image(const QString& id, Size size) {
    // An id with the prefix but no valid number, such as "tessary:abc", falls through and is
    // treated as a path.
    if (auto index = generatedIndex(id)) return generated(*index, size);
    return picture(id, size);
}

Frame Wallpapers::picture(const QString& path, Size size) {
    const int w = pixels(size.width), h = pixels(size.height);
    if (path.isEmpty() || w <= 0 || h <= 0) return {};
    // Asks for a picture that covers the size; one fitted inside it would have to be enlarged
    // again by fill(), which makes the exact crop. Lookup before `::` ignores functions, so
    // `picture::` means the namespace despite this method's name.
    auto read = picture::read(path, QSize(w, h), picture::Fit::cover);
    if (!read) return {};
    return fill(Frame::fromImage(*read), size);
}

// Only names the folder; add() is what creates it.
QString Wallpapers::userFolder() {
    return files::appendingPathComponent(AppFolders::movies(), QStringLiteral("Wallpapers"));
}

std::vector<Wallpapers::Item> Wallpapers::mine() { return mine(userFolder()); }

std::vector<Wallpapers::Item> Wallpapers::mine(const QString& folder) {
    std::vector<Item> items;
    for (const QString& path : pictureFiles(folder, &isUserPictureType)) items.push_back({path, titleOf(path)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles sort by the locale's rules, ignoring case, and equal ones keep the folder's name
    // order. Equal titles all stay listed here, so "beach.jpg" and "beach.png" both appear.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return collator.compare(a.title, b.title) < 0; });
    return items;
}

std::optional<Wallpapers::Item> Wallpapers::add(const QStringList& paths) { return add(paths, userFolder()); }

// Copies each usable file and returns the first copy made, or nothing when none succeeded. One
// failed file does not stop the rest.
std::optional<Wallpapers::Item> Wallpapers::add(const QStringList& paths, const QString& folder) {
    (void)files::ensureFolder(folder);  // a failure shows as failed copies below
    std::optional<Item> first;
    for (const QString& source : paths) {
        const QFileInfo info(source);
        // A pipe or a device named like a picture would hold the copy for ever.
        if (!isUserPictureType(source) || !info.isFile()) continue;
        QString target = files::appendingPathComponent(folder, info.fileName());
        // A taken "beach.jpg" leads to "beach 2.jpg", then "beach 3.jpg". The link test is needed
        // because exists() follows links and reports a dangling one as absent.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = files::appendingPathComponent(
                folder, QStringLiteral("%1 %2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
        // QFile::copy never overwrites, so a file that appears after the name check is left alone
        // and this source is skipped.
        if (!QFile::copy(source, target)) continue;
        if (!first) first = Item{target, titleOf(target)};
    }
    return first;
}

Wallpapers::SystemSources Wallpapers::systemSources() {
    SystemSources sources;
    // XDG data folders, the user's own first: ".../backgrounds" (GNOME and most desktops, with
    // one level of theme subfolders) and ".../wallpapers" (KDE-style packages).
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The folder order decides which picture survives when titles clash in systemPictures(), so
    // the user's own folders must stay ahead of the shared ones.
    for (const QString& base : dataDirs) {
        const QString backgrounds = files::appendingPathComponent(base, QStringLiteral("backgrounds"));
        sources.folders << backgrounds;
        const auto subfolders = QDir(backgrounds).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& sub : subfolders) sources.folders << sub.absoluteFilePath();
        const QString wallpapers = files::appendingPathComponent(base, QStringLiteral("wallpapers"));
        sources.folders << wallpapers;
        // Listed in both places: pictures lying loose in it are found as in any folder, and its
        // subfolders are searched as packages.
        sources.packageFolders << wallpapers;
    }
    sources.defaultPicture = QStringLiteral("/usr/share/images/desktop-base/desktop-background");
    sources.currentPictures = gnomeDesktopPictures();
    return sources;
}

std::vector<Wallpapers::Item> Wallpapers::systemPictures(const SystemSources& sources) {
    std::vector<Item> items;
    for (const QString& folder : sources.folders)
        for (const QString& path : pictureFiles(folder, &isSystemPictureType, QDir::Hidden))
            items.push_back({path, titleOf(path)});
    for (const QString& folder : sources.packageFolders) {
        const auto packages = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& package : packages) {
            const QString images = package.absoluteFilePath() + QStringLiteral("/contents/images");
            const QString picture = largestPackagePicture(pictureFiles(images, &isSystemPictureType, QDir::Hidden));
            // Takes the package folder's name as the title, since the file's own name may be just
            // a size such as "3840x2160".
            if (!picture.isEmpty()) items.push_back({picture, package.fileName()});
        }
    }
    if (!sources.defaultPicture.isEmpty() && QFileInfo::exists(sources.defaultPicture))
        items.push_back({sources.defaultPicture, QStringLiteral("System Default")});
    for (const QString& path : sources.currentPictures) {
        if (!isSystemPictureType(path) || !QFileInfo(path).isFile()) continue;
        // Skips a desktop picture whose path is already listed; this also drops the second one
        // when the light and dark settings name the same file.
        if (std::none_of(items.begin(), items.end(), [&](const Item& i) { return i.id == path; }))
            items.push_back({path, titleOf(path)});
    }
    std::vector<Item> unique;
    std::set<QString> seen;
    // The first item with a title wins, in the order gathered above: loose files, packages, the
    // default, then the current pictures. `seen` keeps its own copy of the title, so the item can
    // be moved out afterwards.
    for (Item& item : items)
        if (seen.insert(item.title).second) unique.push_back(std::move(item));
    // Plain string order by character code, unlike the user's list: "Zebra" comes before "apple".
    std::stable_sort(unique.begin(), unique.end(), [](const Item& a, const Item& b) { return a.title < b.title; });
    return unique;
}

// The first call reads the folders and may wait for gsettings; pictures installed later show only
// after a restart of the process.
const std::vector<Wallpapers::Item>& Wallpapers::macOS() {
    static const std::vector<Item> list = systemPictures(systemSources());
    return list;
}

}  // namespace tessary
