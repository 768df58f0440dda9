#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// The wallpapers a desktop recording's screen card can sit on, in three collections: twelve
// pictures generated from colour recipes, the desktop's own wallpapers, and the user's pictures
// copied into the "Wallpapers" folder of the recordings folder.
//
// A wallpaper is named by a text id (kept in DesktopStyle::wallpaper): "tessary:" and a decimal
// index for a generated one, an absolute file path for every other.
//
// Threads: free of shared state (the two once-made lists are made safely on first use); any
// thread may call, and the compositor calls image() from its render thread. The picker's
// thumbnails are made and kept by a WallpaperThumbnails its owner holds.
class Wallpapers {
public:
    struct Item {
        QString id;     // "tessary:<n>" or an absolute file path
        QString title;  // shown under the thumbnail
        friend bool operator==(const Item&, const Item&) = default;
    };

    // The desktop controls keep the chosen collection by its case name. `macOS` is the desktop's
    // own collection (titled "System" in the interface); the stored name stays "macOS".
    enum class Collection { tessary, macOS, mine };

    // A generated wallpaper: an opaque base colour and two or three glows.
    struct Glow {
        double red, green, blue;
        Point center;   // unit picture coordinates, y downward
        double radius;  // fraction of the picture's width
    };
    struct Recipe {
        double red, green, blue;
        std::vector<Glow> glows;
    };

    // Where the desktop's own wallpapers are looked for (see systemSources()).
    struct SystemSources {
        QStringList folders;          // picture files directly inside each, in order
        QStringList packageFolders;   // wallpaper packages ("<Name>/contents/images/<W>x<H>.png")
        QString defaultPicture;       // the distribution's default desktop picture, when it exists
        QStringList currentPictures;  // what the desktop shows now (one entry per setting)
    };

    // The picker's thumbnails (WallpaperThumbnails): generated ones at this size, pictures
    // with their longer side at most thumbnailMaxPixels.
    static constexpr int thumbnailWidth = 192;
    static constexpr int thumbnailHeight = 120;
    static constexpr int thumbnailMaxPixels = 240;

    static const std::vector<Recipe>& recipes();

    // The twelve generated wallpapers: ids "tessary:0" … "tessary:11", titles "Studio 1" …
    // "Studio 12".
    static const std::vector<Item>& tessary();
    // The desktop's wallpapers, worked out once per process on first use.
    static const std::vector<Item>& macOS();
    // The user's pictures as they are in the folder now; empty when the folder cannot be read.
    static std::vector<Item> mine();
    static std::vector<Item> mine(const QString& folder);
    // Copies the pictures among `paths` into the user's folder, never over an existing file
    // ("Beach.jpg", then "Beach 2.jpg", …). Returns the item of the first one copied.
    static std::optional<Item> add(const QStringList& paths);
    static std::optional<Item> add(const QStringList& paths, const QString& folder);

    // The wallpaper `id` drawn at exactly `size` pixels (a new frame), or a null frame when
    // there is none (unreadable file, empty size).
    static Frame image(const QString& id, Size size);
    // The picture file at `path` filled to exactly `size` pixels, or a null frame when it cannot
    // be read (see picture::read: pipes and pictures of absurd size are refused, and logged).
    static Frame picture(const QString& path, Size size);
    // The generated picture of recipe `index` (clamped to 0 … 11).
    static Frame generated(long long index, Size size);
    // `picture` scaled to cover `size`, centred and cropped; null for a null or empty picture.
    static Frame fill(const Frame& picture, Size size);

    // The user's folder: the recordings folder's "Wallpapers".
    static QString userFolder();
    // The desktop's wallpaper locations on this computer.
    static SystemSources systemSources();
    // The system list for the given sources (what macOS() computes once).
    static std::vector<Item> systemPictures(const SystemSources& sources);

    // The picture types each collection takes (lower case).
    static bool isUserPictureType(const QString& path);
    static bool isSystemPictureType(const QString& path);
};

// The case names "tessary", "macOS", "mine".
QString toString(Wallpapers::Collection collection);
std::optional<Wallpapers::Collection> collectionFromString(const QString& name);

}  // namespace tessary
