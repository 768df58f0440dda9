#pragma once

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

}  // namespace tessary::WindowPlace
