/*
 * Supplies the table of ready-made looks and the JSON form in which a NamedLook is stored. The
 * table is turned into NamedLook values on the first call and shared from then on, while the two
 * JSON functions mirror each other key by key.
 */
#include "layout/NamedLook.h"

namespace tessary {

const std::vector<NamedLook>& NamedLook::builtIns() {
    static const std::vector<NamedLook> looks = [] {
        struct Row {
            const char* name;
            double brightness, contrast, saturation, warmth, smoothing, sharpness, vignette;
            bool mono;
        };
        static constexpr Row rows[] = {
            {"Original", 0, 0, 0, 0, 0, 0, 0, false},         {"Natural", 0.3, 0, 0.15, 0.1, 0.25, 0.15, 0, false},
            {"Bright", 0.65, -0.1, 0.2, 0, 0.2, 0, 0, false}, {"Warm", 0.2, 0, 0.15, 0.45, 0.15, 0, 0, false},
            {"Cool", 0.15, 0.1, 0, -0.35, 0, 0, 0, false},    {"Studio", 0.2, 0.3, 0.1, 0, 0, 0.35, 0.4, false},
            {"Soft", 0.3, -0.15, 0, 0, 0.6, 0, 0, false},     {"Mono", 0.1, 0.3, 0, 0, 0, 0, 0, true},
        };
        std::vector<NamedLook> out;
        out.reserve(std::size(rows));
        for (const Row& r : rows) {
            // Values are passed by position, so a row's columns must stay in CameraLook's order;
            // two swapped numbers would still compile.
            CameraLook look{r.brightness, r.contrast, r.saturation, r.warmth, r.smoothing,
                            r.sharpness,  r.vignette, r.mono,       1};
            out.push_back({Uuid::create(), r.name, look, true});
        }
        return out;
    }();
    return looks;
}

// LookPresetStore saves lists in this form. Renaming a key here or in fromJson makes lists saved
// earlier undecodable, and load then returns no presets at all.
Json toJson(const NamedLook& l) {
    return JsonObjectWriter().add("id", l.id).add("name", l.name).add("look", l.look).add("builtIn", l.builtIn).take();
}

void fromJson(const Json& json, NamedLook& l) {
    JsonObjectReader r(json);
    l.id = r.required<Uuid>("id");
    l.name = r.required<std::string>("name");
    l.look = r.required<CameraLook>("look");
    l.builtIn = r.required<bool>("builtIn");
}

}  // namespace tessary
