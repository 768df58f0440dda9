#pragma once

#include "capture/Compositor.h"
#include "capture/CursorRenderer.h"
#include "document/Captions.h"
#include "document/CursorSettings.h"
#include "effects/CaptionRenderer.h"
#include "layout/CameraLook.h"
#include "layout/DesktopGeometry.h"
#include "layout/DesktopStyle.h"
#include "layout/Layout.h"
#include "layout/SampledMotion.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomMath.h"
#include "layout/ZoomRegion.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace tessary {

class CursorTimeline;
class FramePool;
struct EditDocument;

// Builds every edited frame of a desktop recording again from the screen and camera movies:
// the processed camera, the scene geometry, the pan and zooms that keep the pointer in view,
// the editor's separate layers of the live DesktopCompositor, the pointer, the turned card with
// its motion blur, the whole-frame zoom, the camera over everything and the captions.
//
// Threads: frame() runs on the rendering threads, several frames at once. Only the layer build
// touches the compositor's caches and is serialised by `m_lock`; looks, geometry, pointer,
// turning, zooming and captions run outside it on values owned by the frame.
class DesktopEditCompositor {
public:
    // One frame's inputs, in the order the frame uses them.
    struct Input {
        Frame screen;                          // privacy-blurred and cropped to its content
        Frame camera;                          // the camera picture (gamma-adjusted), or null
        Layout recorded;                       // the live layout in force at `time`
        DesktopStyle style;                    // the edit's desktop style
        Size canvas;                           // the output frame, pixels
        std::optional<CameraLook> screenLook;  // the look the camera was recorded with
        CameraLook look;                       // the edit's camera look
        double time = 0;                       // source seconds
        double outputTime = 0;                 // output seconds
        const EditDocument* document = nullptr;
        const CursorTimeline* pointer = nullptr;  // null: no track or the pointer is hidden
        CursorSettings cursorSettings;
        std::span<const ZoomRegion> zooms;   // empty while zooms are switched off
        const Captions* captions = nullptr;  // null when captions do not show
        std::optional<Point> face;           // tracked face, unit, top-left origin
        double voiceLevel = 1;               // camera visibility while hiding in silence
        std::span<const SceneRegion> scenes;
    };

    DesktopEditCompositor();
    ~DesktopEditCompositor();
    DesktopEditCompositor(const DesktopEditCompositor&) = delete;
    DesktopEditCompositor& operator=(const DesktopEditCompositor&) = delete;

    // The edited frame, exactly the canvas size, in a frame of this compositor's pool (the
    // caller's to write). Never fails; a null frame only for an empty canvas.
    Frame frame(const Input& in);

    // How a card layer placed at `placed` (canvas pixels) lands on the canvas turned by the
    // geometry's tilt around its screen's centre, as DesktopCompositor::turned draws it: layer
    // pixels to canvas pixels, for the motion-blur averager.
    static PictureMotion cardMotion(const Rect& placed, const DesktopGeometry& geometry, Size canvas);

private:
    struct Pass;
    Frame processedCamera(const Input& in, bool mirror, const Rect& crop);
    std::optional<ZoomView> view(const Pass& pass, double t) const;

    std::mutex m_lock;  // held only around the layer build of m_compositor
    Compositor m_compositor;
    std::shared_ptr<FramePool> m_pool;
    CursorRenderer m_cursor;
    CaptionRenderer m_captions;
};

}  // namespace tessary
