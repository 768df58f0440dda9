/*
 * Maps a recording kind to the title, symbol and badge colour the library page shows for it, one
 * switch for each. The lookups keep no state, so they can be called in any order.
 */
#include "ui/library/LibraryKinds.h"

namespace tessary {

QString LibraryKinds::title(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::desktop: return QStringLiteral("Desktop");
    case RecordingKind::dual: return QStringLiteral("Dual");
    case RecordingKind::cameraVertical: return QStringLiteral("Camera 9:16");
    case RecordingKind::cameraLandscape: return QStringLiteral("Camera 16:9");
    case RecordingKind::exported: return QStringLiteral("Exports");
    case RecordingKind::empty: return QStringLiteral("Couldn't be saved");
    case RecordingKind::damaged: return QStringLiteral("Damaged");
    }
    // The switches have no default, so a compiler that checks enum cases can point out a new kind
    // without an entry; a value outside the enumerators ends here with an empty string.
    return {};
}

QString LibraryKinds::symbol(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::desktop: return QStringLiteral("macwindow");
    case RecordingKind::dual: return QStringLiteral("rectangle.split.1x2");
    case RecordingKind::cameraVertical: return QStringLiteral("iphone");
    case RecordingKind::cameraLandscape: return QStringLiteral("rectangle");
    case RecordingKind::exported: return QStringLiteral("square.and.arrow.up");
    case RecordingKind::empty:
    case RecordingKind::damaged: return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

QColor LibraryKinds::color(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::desktop: return QColor::fromRgbF(0.36f, 0.42f, 1.0f);
    case RecordingKind::dual: return QColor::fromRgbF(0.62f, 0.38f, 0.98f);
    // Both camera shapes share one colour and differ only by title and symbol; empty and damaged
    // share colour and symbol and differ only by title.
    case RecordingKind::cameraVertical:
    case RecordingKind::cameraLandscape: return QColor::fromRgbF(0.95f, 0.55f, 0.25f);
    case RecordingKind::exported: return QColor::fromRgbF(0.2f, 0.75f, 0.5f);
    case RecordingKind::empty:
    case RecordingKind::damaged: return QColor(0xFF, 0x3B, 0x30);  // the desktop's standard red
    }
    return {};
}

}  // namespace tessary
