#pragma once

#include "document/Composition.h"
#include "document/EditDocument.h"
#include "platform/image/Frame.h"
#include "platform/media/FrameGrabber.h"
#include "render/EditRenderer.h"
#include "render/OpenedRecording.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tessary {

// True when the edit changes the picture at all: a look, divider, zoom list (even empty),
// pointer settings, captions that show words, fullscreen list, desktop style, aspect or scene
// list is set. Cuts, speeds, volume, music, voice isolation and transitions do not count.
bool changesPicture(const EditDocument& document);

// The edited picture of a recording, built from its file and sidecars alone, for the library's
// thumbnails and filmstrips: the edited composition and its frame function over a live render
// state filled from the stored edit. Nothing is cached between builds; nothing is written.
//
// A desktop recording always has one, as the player and the export always draw it from its
// screen and camera movies: its movie shows sensitive text the style hides and the empty camera
// of a recording made without one. Until its privacy scan has run, a style that hides text or
// faces hides the whole screen, as the frame function does in the player and the export.
namespace EditPreview {

struct Preview {
    std::shared_ptr<const Composition> asset;  // the edited composition
    VideoComposition composition;              // the frame function of the edit
    EditDocument document;                     // the edit it was built from
    std::shared_ptr<const LookBox> state;      // the render state the frame function reads
    bool desktop = false;                      // drawn from the screen and camera movies, as the frame function draws it
};

// None when the recording is not a desktop one and has no readable edit that changes the
// picture, the recording's duration cannot be read, the edit belongs to another version of the
// recording (its last segment ends 0.25 s or more from the duration; a desktop recording is then
// drawn with the edit the editor starts with) or the composition cannot be built. Missing or
// damaged scan and pointer sidecars only leave their part out. Any thread.
//
// Frames are drawn at the edit's render size fitted into `maxSide` × `maxSide` pixels (aspect
// kept, never enlarged; 0: the render size itself), as an export at another size draws them: a
// card composed at its own size instead of the whole canvas.
std::optional<Preview> make(const QString& moviePath, int maxSide = 0);
// The same for a recording opened before, with its stored edit (none when it has none): nothing
// is read again but the headers of a song and of the voice-isolated sound the edit uses.
std::optional<Preview> make(std::optional<EditDocument> stored, const OpenedRecording& recording, int maxSide = 0);
// The same for an edit of a recording opened before; none when the edit does not fit it.
std::optional<Preview> make(EditDocument document, const OpenedRecording& recording, int maxSide = 0);

// Draws frames of a preview on the calling thread: decodes each needed track's picture at the
// source time of an output time and runs the frame function over them. One thread at a time.
class Pictures {
public:
    explicit Pictures(Preview preview);
    Pictures(Pictures&&) noexcept;
    Pictures& operator=(Pictures&&) noexcept;
    ~Pictures();

    const Preview& preview() const { return m_preview; }
    double duration() const { return m_preview.asset->duration().seconds(); }
    // The edited frame at output seconds `t` (the preview's size); null when nothing can be decoded.
    Frame frame(double t);

private:
    Preview m_preview;
    std::map<std::pair<QString, int>, FrameGrabber> m_grabbers;
};

}  // namespace EditPreview

}  // namespace tessary
