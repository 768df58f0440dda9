#include "platform/fonts/SystemFonts.h"

#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <string>

namespace tessary::SystemFonts {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// fontconfig's own initialisation is not safe to race; the rest of its calls on separate
// patterns are.
void ensureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
}

// The installed fonts matching `pattern` exactly on its given properties (no substitution).
std::unique_ptr<FcFontSet, FontSetDeleter> list(FcPattern* pattern) {
    ensureInitialised();
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_POSTSCRIPT_NAME, nullptr));
    return std::unique_ptr<FcFontSet, FontSetDeleter>(FcFontList(nullptr, pattern, objects.get()));
}

// fontconfig's weight scale (0...215) to QFont's (1...1000).
int qtWeight(int fcWeight) {
    const double ot = FcWeightToOpenTypeDouble(double(fcWeight));
    if (ot <= 0) return QFont::Normal;
    return int(ot);
}

}  // namespace

std::optional<FontFace> faceNamed(std::string_view postScriptName) {
    if (postScriptName.empty()) return std::nullopt;
    const std::string name(postScriptName);
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    const auto fonts = list(pattern.get());
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* ps = nullptr;
        // fontconfig compares PostScript names loosely (case, spaces); PostScript names are exact.
        if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch || name != reinterpret_cast<char*>(ps))
            continue;
        FontFace face;
        FcChar8* text = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch)
            face.family = QString::fromUtf8(reinterpret_cast<char*>(text));
        if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch)
            face.styleName = QString::fromUtf8(reinterpret_cast<char*>(text));
        int value = 0;
        if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch) face.weight = qtWeight(value);
        if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch) face.italic = value != FC_SLANT_ROMAN;
        if (face.family.isEmpty()) continue;
        return face;
    }
    return std::nullopt;
}

bool hasFamily(std::string_view family) {
    if (family.empty()) return false;
    const std::string name(family);
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    const auto fonts = list(pattern.get());
    return fonts && fonts->nfont > 0;
}

QFont font(const FontFace& face, double pointSize) {
    QFont f;
    f.setFamilies(QStringList{face.family});
    if (!face.styleName.isEmpty()) f.setStyleName(face.styleName);
    f.setWeight(QFont::Weight(face.weight));
    f.setItalic(face.italic);
    f.setPointSizeF(pointSize > 0 ? pointSize : 1);
    // Outlines at their designed shapes: text is scaled and animated, so hinting to the pixel
    // grid would only make sizes jump.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferAntialias));
    return f;
}

}  // namespace tessary::SystemFonts
