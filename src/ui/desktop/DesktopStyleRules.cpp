/*
 * Serves the style controls in QML: it converts styles to and from maps, words their values,
 * computes a frame preview and lists or adds wallpapers. A style crosses between DesktopStyle and
 * QVariantMap by way of its JSON text, so both directions use the same keys. Tile pictures take
 * another path: wallpaperSource() returns a URL, and the engine later asks WallpaperImages for the
 * picture behind it. Apart from that provider, which belongs to the engine, nothing is kept here
 * between calls.
 */
#include "ui/desktop/DesktopStyleRules.h"

#include "ui/desktop/DesktopPlacement.h"

#include "capture/DesktopCompositor.h"
#include "layout/Wallpapers.h"
#include "platform/json/Json.h"

#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace tessary {
namespace {

// Takes a value already in percent; callers scale their fractions first.
QString percentOf(double value) { return QStringLiteral("%1%").arg(DesktopPlacement::wholeNumber(value)); }

// The wallpaper pictures of the tiles, drawn on Qt's image threads.
class WallpaperImages : public QQuickImageProvider {
public:
    WallpaperImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        // The requested size is invalid when the QML side asks for none; the thumbnail size then
        // applies.
        const QSize want = requested.isValid() ? requested : QSize(Wallpapers::thumbnailWidth, Wallpapers::thumbnailHeight);
        const Frame frame = Wallpapers::image(QUrl::fromPercentEncoding(id.toUtf8()),
                                              Size{double(want.width()), double(want.height())});
        // copy() gives the image its own pixels, because it outlives the local frame. A null frame
        // gives a null image.
        QImage image = frame.isNull() ? QImage() : frame.image().copy();
        if (size) *size = image.size();
        return image;
    }
};

// An unknown name falls back to the tessary collection, as in resolvedCollection(), so the name
// shown and the items listed agree.
std::vector<Wallpapers::Item> itemsOf(const QString& collection) {
    switch (collectionFromString(collection).value_or(Wallpapers::Collection::tessary)) {
    case Wallpapers::Collection::macOS: return Wallpapers::macOS();
    case Wallpapers::Collection::mine: return Wallpapers::mine();
    case Wallpapers::Collection::tessary: break;
    }
    return Wallpapers::tessary();
}

}  // namespace

// Not static, because qmlEngine() needs this instance. The engine takes ownership of the provider.
// Without an engine nothing is registered, yet the URL is still returned.
QString DesktopStyleRules::wallpaperSource(const QString& id) {
    // The pictures come from this engine's provider, registered on first use.
    if (QQmlEngine* engine = qmlEngine(this); engine && !engine->imageProvider(QStringLiteral("wallpaper")))
        engine->addImageProvider(QStringLiteral("wallpaper"), new WallpaperImages);
    // Encoding keeps characters such as "?" or "#" in an id from being read as URL syntax;
    // requestImage() decodes it again.
    return QStringLiteral("image://wallpaper/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QVariantMap DesktopStyleRules::toMap(const DesktopStyle& style) {
    const auto text = encodeJsonText(style);
    // A style that cannot be encoded gives an empty map.
    if (!text) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(*text)).toVariant().toMap();
}

std::optional<DesktopStyle> DesktopStyleRules::fromMap(const QVariantMap& map) {
    const QByteArray text = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    // The view points into `text`, which must stay alive until decoding is done.
    auto style = decodeJson<DesktopStyle>(std::string_view(text.constData(), std::size_t(text.size())));
    if (!style) return std::nullopt;
    return *style;
}

// 0.16 counts as 100%, so 0.07 gives 43.75 and reads "44%".
QString DesktopStyleRules::paddingText(double value) { return percentOf(value / 0.16 * 100); }
QString DesktopStyleRules::pixelsText(double value) {
    return QStringLiteral("%1 px").arg(DesktopPlacement::wholeNumber(value));
}
QString DesktopStyleRules::strengthText(double value) {
    return value < 0.01 ? QStringLiteral("Off") : percentOf(value * 100);
}
QString DesktopStyleRules::percentText(double value) { return percentOf(value * 100); }
QString DesktopStyleRules::degreesText(double value) {
    return QStringLiteral("%1°").arg(DesktopPlacement::wholeNumber(value));
}
// 0.5 is a full circle, hence the factor 200: 0.24 reads "48%". Values near either end get a word
// instead.
QString DesktopStyleRules::cornersText(double value) {
    if (value > 0.49) return QStringLiteral("Circle");
    if (value < 0.07) return QStringLiteral("Square");
    return percentOf(value * 200);
}
QString DesktopStyleRules::zoomText(double value) {
    return std::abs(value - 1) < 0.005 ? QStringLiteral("Same") : percentOf(value * 100);
}

double DesktopStyleRules::roundness(const QVariantMap& style) {
    // An unreadable style gets 0.5, which cornersText() calls "Circle".
    if (const auto s = fromMap(style)) return s->cameraRoundness();
    return 0.5;
}

QVariantMap DesktopStyleRules::framePreview(const QVariantMap& map, double width, double height) {
    const DesktopStyle s = fromMap(map).value_or(DesktopStyle{});
    // The corner radius is scaled from a height of 1080: at height 270 a radius of 20 becomes 0.25
    // × 20 × 1.6 = 8.
    const double radius = height / 1080 * s.cornerRadius * 1.6;
    // Opacity jumps from 0 to about 0.26 at the threshold and reaches 0.85 at an amount of 1.
    double opacity = s.shadowAmount < 0.01 ? 0 : s.shadowAmount * 0.6 + 0.25;
    double blur = 0, dx = 0, dy = 0;
    // The classic shadow falls straight down: an amount of 0.5 gives blur 12 and dy 6.5. Neither
    // style's shadow scales with the preview size.
    if (s.shadowStyle == ShadowStyle::classic) {
        blur = s.shadowAmount * 16 + 4;
        dy = s.shadowAmount * 9 + 2;
    } else {
        blur = (s.shadowAmount + 0.4) * (s.shadowBlur * 14) + 2;
        // The angle is in degrees and y grows downward, so 90 casts the shadow down, by 14 at a
        // distance of 1.
        const double theta = s.shadowAngle * std::numbers::pi / 180;
        dx = s.shadowDistance * std::cos(theta) * 14;
        dy = s.shadowDistance * std::sin(theta) * 14;
    }
    return {{QStringLiteral("padding"), std::min(width, height) * s.padding},
            {QStringLiteral("radius"), radius},
            {QStringLiteral("innerRadius"), std::max(radius - 3, 0.0)},
            {QStringLiteral("inset"), s.inset},
            {QStringLiteral("shadowOpacity"), opacity},
            {QStringLiteral("shadowRadius"), blur},
            {QStringLiteral("shadowX"), dx},
            {QStringLiteral("shadowY"), dy}};
}

QVariantList DesktopStyleRules::gradientColors(const QString& background) {
    const DesktopBackground b = enumFromName<DesktopBackground>(background.toStdString()).value_or(DesktopBackground::aurora);
    QVariantList list;
    // Alpha is not passed on, so the colours are opaque.
    for (const RGBA& c : DesktopCompositor::gradientColors(b)) list.push_back(QColor::fromRgbF(c.red, c.green, c.blue));
    return list;
}

QString DesktopStyleRules::resolvedCollection(const QString& stored) {
    return toString(collectionFromString(stored).value_or(Wallpapers::Collection::tessary));
}

QVariantList DesktopStyleRules::wallpapers(const QString& collection) {
    QVariantList list;
    for (const Wallpapers::Item& item : itemsOf(collection))
        list.push_back(QVariantMap{{QStringLiteral("id"), item.id}, {QStringLiteral("title"), item.title}});
    return list;
}

QString DesktopStyleRules::randomWallpaper(const QString& collection, const QString& current) {
    std::vector<Wallpapers::Item> items = itemsOf(collection);
    // The current item is removed so that the pick always differs. The list may then be empty,
    // which must be caught before bounded(), whose upper limit is exclusive and must be positive.
    std::erase_if(items, [&](const Wallpapers::Item& i) { return i.id == current; });
    if (items.empty()) return {};
    return items[QRandomGenerator::system()->bounded(int(items.size()))].id;
}

QString DesktopStyleRules::addWallpapers(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths << url.toLocalFile();
    // Only local files get this far; other URLs are dropped without notice.
    const auto item = Wallpapers::add(paths);
    return item ? item->id : QString();
}

void DesktopStyleRules::showWallpaperFolder() {
    const QString folder = Wallpapers::userFolder();
    // Creates the folder and its missing parents first, so that there is something to open.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace tessary

#include "moc_DesktopStyleRules.cpp"
