#pragma once

#include "document/EditDocument.h"

#include <optional>

namespace tessary {

// Document transforms on the settings of an edit's picture and sound: plain functions from one
// document to the next, with no model, undo or saving. Neutral values are stored as absent, so
// an edit that sets nothing stays empty on disk: a neutral camera look, a divider of style none,
// pointer settings equal to the defaults, the automatic output shape. The desktop style is
// always stored, so that undo keeps the style an edit started from.
namespace SettingEdits {

EditDocument withCaptions(const EditDocument& document, std::optional<Captions> captions);
EditDocument withCursor(const EditDocument& document, const CursorSettings& cursor);
// None for a song volume that is not finite or is negative.
std::optional<EditDocument> withMusic(const EditDocument& document, std::optional<MusicSettings> music);
EditDocument withDesktop(const EditDocument& document, const DesktopStyle& desktop);
EditDocument withLook(const EditDocument& document, const CameraLook& look);
EditDocument withDivider(const EditDocument& document, const DividerSettings& divider);
EditDocument withAspect(const EditDocument& document, OutputAspect aspect);

}  // namespace SettingEdits

}  // namespace tessary
