#pragma once

class QSize;
class QWindow;

namespace tessary::WindowPlace {

// Remembers on the window itself where it stands (its frame's top-left corner on the desktop),
// just before it steps aside for desktop mode or a recording. Kept on the window so that it
// survives the hand-over from the launcher to the recording's panels.
void remember(QWindow* window);
// Puts the window back where it was remembered, before it is shown again. A window shown
// without a place of its own is placed afresh by the window manager, wherever its policy puts
// new windows, not where the user had moved it. Nothing for a window never remembered.
void restore(QWindow* window);
// On Qt's own Wayland platform, holds the window at `size` (its least and most size both): a
// tiling compositor floats a window of one fixed size instead of giving it a tile. Elsewhere
// nothing; the window places and sizes itself there.
void holdSize(QWindow* window, QSize size);

}  // namespace tessary::WindowPlace
