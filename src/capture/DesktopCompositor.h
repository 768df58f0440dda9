#pragma once

#include "layout/DesktopGeometry.h"
#include "layout/DesktopStyle.h"
#include "layout/Framer.h"
#include "platform/image/Frame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessary {

class FramePool;
class PersonSegmenter;
struct Layout;

// A picture with the canvas position (top-left pixels) of its top-left corner.
struct PlacedLayer {
    Frame frame;
    Point origin;
};

// The desktop canvas in separate layers, for the editor's frame renderer.
struct DesktopLayers {
    Frame base;                         // backdrop, cameras under the card, and the card unless separate
    std::optional<PlacedLayer> camera;  // the cameras over the card (canvas-sized, transparent around)
    Rect screenRect;                    // where the screen picture was drawn (inside the inset frame)
    std::optional<PlacedLayer> card;    // the separate card with its shadow and frame, when asked for
};

// Draws desktop canvases: a backdrop (wallpaper, gradient, colour or picture, optionally
// blurred), the screen as a card with rounded corners, drop shadow and inset frame, and the
// cameras as bubbles, split halves, full-canvas presenters or cut-out people, as a
// DesktopGeometry arranges them.
//
// Backgrounds, masks, shadows and inset frames are cached by keys made of everything that
// shapes them. An unblurred background is kept as soon as it is built; a blurred background, a
// mask, a shadow or an inset frame is kept once it has been asked for the third time (until
// then it is made afresh for each request, so shapes that change every frame during a morph
// never fill the caches). Kept backgrounds: the 4 most recently used. Kept layers: emptied
// whole when a 62nd would join; the request counts: emptied whole past 200 keys.
//
// Not safe for concurrent use: one thread at a time (the capture render thread, or the editor
// renderer under its owner's lock). Returned frames are the caller's; frames that come from the
// caches are shared and must not be written.
class DesktopCompositor {
public:
    static constexpr std::size_t maxBackdrops = 4;
    static constexpr std::size_t maxCachedLayers = 60;
    static constexpr std::size_t maxPendingKeys = 200;
    static constexpr int settleRequests = 3;

    explicit DesktopCompositor(std::shared_ptr<PersonSegmenter> segmenter = {});
    ~DesktopCompositor();
    DesktopCompositor(const DesktopCompositor&) = delete;
    DesktopCompositor& operator=(const DesktopCompositor&) = delete;

    // Draws over `dst`, inside `clip`, the fill shown behind a picture placed smaller than its
    // rectangle `target` (both in dst's pixels). The owning compositor gives its blurred fill;
    // without one the uncovered part stays transparent.
    using LetterboxFill = std::function<void(const Frame& picture, const Rect& target, const Rect& clip, const Frame& dst)>;
    void setLetterboxFill(LetterboxFill fill) { m_letterboxFill = std::move(fill); }

    // The live canvas of a desktop-mode layout into `dst` (the canvas; its size is the canvas
    // size). `camera` (with its look) and `screen` may be null frames.
    void composeDesktop(const Layout& layout, const Frame& camera, const Frame& screen, const Frame& dst);

    // The editor's layers for a geometry (none: the style's base arrangement). Cameras marked
    // hidesInSilence are faded by `voiceLevel` (0...1).
    DesktopLayers desktopLayers(const DesktopStyle& style, Size canvas, const Frame& screen, const Framing& screenFraming,
                                const Frame& camera, const Framing& cameraFraming, bool mirror,
                                const std::optional<DesktopGeometry>& geometry, double voiceLevel, bool separateCard);

    // The card layer turned in perspective by the geometry's tilt, as a canvas-sized layer at the
    // canvas origin; the layer itself when there is no turn.
    static PlacedLayer turned(const PlacedLayer& picture, const DesktopGeometry& geometry, Size canvas);

    // The person alone on a transparent ground; the picture itself when the segmenter finds no
    // person (or has no engine). The result may share the compositor's scratch memory: use it
    // before the next call.
    Frame personOnly(const Frame& picture);
    // `picture` times the person mask (its alpha, scaled to the picture and softened) into `dst`
    // (the picture's size).
    static void applyPersonMask(const Frame& picture, const Frame& mask, const Frame& dst);

    // The two colours of a gradient backdrop, first to second.
    static std::array<RGBA, 2> gradientColors(DesktopBackground background);

    // The backdrop of a style for a canvas (cached as described above).
    // `kept` (optional) tells whether the result is a kept picture or made for this request.
    Frame backdrop(const DesktopStyle& style, Size canvas, bool* kept = nullptr);
    // The rounded-rectangle mask (alpha) of a rectangle, the card's or a camera's drop shadow,
    // and the inset frame, each in its own bounds.
    PlacedLayer mask(const Rect& rect, double radius);
    PlacedLayer shadow(const Rect& rect, double radius, double unit, const DesktopStyle& style);
    PlacedLayer insetFrame(const Rect& rect, double radius);

    // Cache inspection. Keys read like "bg-w:tessary:0-1920x1080-0.5".
    std::vector<std::string> backdropKeys() const;
    std::size_t cachedLayerCount() const { return m_cache.size(); }
    std::size_t pendingCount() const { return m_pending.size(); }

    struct CacheKey {
        enum class Kind : std::uint8_t { background, blurredBackground, mask, shadow, inset };
        Kind kind = Kind::background;
        std::string text;                  // backgrounds: what the picture is made from
        std::array<double, 10> numbers{};  // sizes, rectangles, radius, quantised shadow values
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
        std::string toString() const;
    };
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& key) const;
    };

private:
    struct Scratch {
        Frame buffer;
        Frame take(int width, int height);
    };
    struct Pass;
    // The screen card's shadow and inset frame, and where the screen picture goes inside them.
    struct CardParts {
        PlacedLayer shadow;
        double shadowOpacity = 0;
        PlacedLayer inset;
        double alpha = 1;
        Rect rect;
        double radius = 0;
    };
    // The backdrop with a steady card's shadow and frame composited once: a kept frame only
    // needs one copy of this picture before the screen is drawn. Holds its parts.
    struct Ground {
        Frame picture;
        Frame background;
        PlacedLayer shadow;
        double shadowOpacity = 0;
        PlacedLayer inset;
        double insetOpacity = 0;
    };

    void compose(Pass& pass);
    CardParts cardParts(Pass& pass);
    void drawCard(Pass& pass, const CardParts& card, const Frame& target, Point targetOrigin);
    void drawGround(const Frame& background, const CardParts& card, const Frame& target);
    void drawCamerasOver(Pass& pass);
    void drawCamera(Pass& pass, const CameraPlacement& p, double opacity, const Frame& target, Point targetOrigin);
    void drawMasked(const Frame& picture, bool mirrored, const Rect& rect, double radius, const Framing& framing,
                    double opacity, const Frame& target, Point targetOrigin, Scratch& scratch);
    // Draws `picture` into `layer` (at `layerOrigin` on the canvas) where the framing places it in
    // `rect`, over the letterbox fill when it is smaller; the rest of the layer is cleared.
    void placeInto(const Frame& picture, bool mirrored, const Rect& rect, const Rect& placed, const Frame& layer,
                   Point layerOrigin);
    bool isKept(const PlacedLayer& layer) const;

    // Counts a request of a not-yet-kept picture; true when this is the request that keeps it.
    bool countRequest(const CacheKey& key);
    Frame storedBackdrop(const CacheKey& key);
    void storeBackdrop(Frame picture, const CacheKey& key);
    const PlacedLayer* cachedLayer(const CacheKey& key) const;
    PlacedLayer settle(PlacedLayer picture, const CacheKey& key);
    // The reused layer key set to a kind, a rectangle and a radius (further numbers zero).
    const CacheKey& layerKey(CacheKey::Kind kind, const Rect& rect, double radius);
    // A transparent layer over `bounds`: its own memory when it will be kept, else the scratch.
    static PlacedLayer blankLayer(const Rect& bounds, bool keep, Scratch& scratch);
    // Rectangles and radii from arithmetic on outside values: anything not finite, or a
    // rectangle far beyond any canvas, is left undrawn rather than turned into pixel counts.
    static bool isDrawable(const Rect& rect, double radius);

    Frame buildBackground(const DesktopStyle& style, Size canvas) const;

    std::shared_ptr<PersonSegmenter> m_segmenter;
    LetterboxFill m_letterboxFill;
    std::shared_ptr<FramePool> m_outputs;  // the editor's layer frames

    std::vector<std::pair<CacheKey, Frame>> m_backdrops;  // most recently used last
    std::unordered_map<CacheKey, PlacedLayer, CacheKeyHash> m_cache;
    std::unordered_map<CacheKey, int, CacheKeyHash> m_pending;

    // Reused per request, so lookups of a steady frame allocate nothing.
    CacheKey m_backgroundKey;
    CacheKey m_blurredKey;
    CacheKey m_layerKey;

    Ground m_ground;
    Scratch m_blurred, m_maskScratch, m_shadowScratch, m_insetScratch, m_screenLayer, m_cameraLayer, m_person, m_personMask;
};

}  // namespace tessary
