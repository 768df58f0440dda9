/*
 * Maps times between a recording and its edited output, changes the cuts, and reads and writes the
 * edit as JSON. Both time maps walk `segments` in source order, where a removed segment adds no
 * length and a kept one adds its length divided by its speed. The cut edits give both sides of a
 * cut the same value, so the segments stay joined, and the reader refuses a list that is not.
 * Reading checks the segments first, since the last one's end then limits the other stored times.
 */
#include "document/EditDocument.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tessary {

namespace {
// The output length of a segment: 0 when it is removed.
double outputLength(const Segment& s) { return s.removed ? 0 : (s.end - s.start) / s.speed; }

constexpr double cutMargin = 0.1;

using Outside = JsonNumber::Outside;
// The voice slider runs 0 to 2: louder only clips the sound.
constexpr JsonNumber documentFields[] = {{"volume", 0, 2, Outside::refuse, Outside::clamp, "a volume cannot be negative"}};

// Every clip is cut by hand; every time map walks them all, per frame.
constexpr JsonBound segmentList{"segments", 10000};
constexpr JsonBound zoomList{"zooms", maximumStoredRegions};
constexpr JsonBound fullscreenList{"fullscreens", maximumStoredRegions};
constexpr JsonBound sceneList{"scenes", maximumStoredRegions};
// At most one at the start, at each cut and at the end.
constexpr JsonBound transitionList{"transitions", segmentList.most + 2};

// Keeps a stored stretch inside the recording: one that starts or ends past it is cut at its end.
template <class Region>
void keepInside(std::optional<std::vector<Region>>& regions, double duration) {
    if (!regions) return;
    for (Region& region : *regions) {
        // A region wholly past the end is kept with no length: with a duration of 10, 12 to 15
        // becomes 10 to 10.
        region.start = std::min(region.start, duration);
        region.end = std::min(region.end, duration);
    }
}
}  // namespace

// The argument only picks the overload; the span views a static table, so it outlives any
// document.
std::span<const JsonNumber> jsonNumbers(const EditDocument&) { return documentFields; }

EditDocument::EditDocument(double duration) : segments{Segment{Uuid::create(), 0, duration, 1, false}} {}

double EditDocument::outputDuration() const {
    double sum = 0;
    for (const Segment& s : segments) sum += outputLength(s);
    return sum;
}

int EditDocument::keptCount() const {
    int n = 0;
    for (const Segment& s : segments) n += s.removed ? 0 : 1;
    return n;
}

double EditDocument::sourceTime(double output) const {
    // `t` is the output time still to be used up. With [0, 4] at speed 2, [4, 6] removed and [6,
    // 10] at speed 1, output 3 spends 2 on the first segment and lands 1 into the last, at source
    // 7.
    double t = output;
    for (const Segment& s : segments) {
        if (s.removed) continue;
        const double length = outputLength(s);
        if (t < length) return s.start + t * s.speed;
        t -= length;
    }
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (!it->removed) return it->end;
    return 0;
}

double EditDocument::outputTime(double source) const {
    double sum = 0;
    for (const Segment& s : segments) {
        if (source < s.start) return sum;
        if (source < s.end) {
            // The same segments as in `sourceTime` take source 7 back to 2 + 1 = 3, while source 5
            // stays at 2, the cut.
            if (!s.removed) sum += (source - s.start) / s.speed;
            return sum;
        }
        sum += outputLength(s);
    }
    return sum;
}

std::optional<Segment> EditDocument::segment(double source) const {
    for (const Segment& s : segments)
        if (s.start <= source && source < s.end) return s;
    // The recording's exact end lies in no half-open segment, so it falls to the last one, removed
    // or not.
    if (!segments.empty() && source >= segments.back().end) return segments.back();
    return std::nullopt;
}

bool EditDocument::split(double source) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment s = segments[i];
        // Written as a negation so that a NaN time fails every segment.
        if (!(source > s.start + cutMargin && source < s.end - cutMargin)) continue;
        Segment left = s, right = s;
        left.end = source;
        right.start = source;
        // Ids must stay unique, or reading the saved edit back fails.
        right.id = Uuid::create();
        segments[i] = left;
        segments.insert(segments.begin() + std::ptrdiff_t(i) + 1, right);
        return true;
    }
    return false;
}

bool EditDocument::removeCut(int after) {
    if (after < 0 || std::size_t(after) + 1 >= segments.size()) return false;
    // Taken before the erase, which destroys the next segment along with its speed and removed
    // flag.
    segments[std::size_t(after)].end = segments[std::size_t(after) + 1].end;
    segments.erase(segments.begin() + after + 1);
    return true;
}

void EditDocument::moveCut(int after, double source) {
    // NaN would pass both clamps below and be stored in the two segments.
    if (after < 0 || std::size_t(after) + 1 >= segments.size() || std::isnan(source)) return;
    Segment& left = segments[std::size_t(after)];
    Segment& right = segments[std::size_t(after) + 1];
    const double lo = left.start + cutMargin;
    const double hi = right.end - cutMargin;
    // Two segments that together last 0.2 s or less leave no room, so the cut stays.
    if (!(lo < hi)) return;
    double t = source <= lo ? lo : source;
    if (t > hi) t = hi;
    // One value on both sides, since the reader compares the joint exactly. For [0, 4] and [4, 6],
    // a move to 9 gives 5.9.
    left.end = t;
    right.start = t;
}

Json toJson(const EditDocument& d) {
    return JsonObjectWriter()
        .add("segments", d.segments)
        .add("volume", d.volume)
        .add("look", d.look)
        .add("divider", d.divider)
        .add("music", d.music)
        .add("zooms", d.zooms)
        .add("cursor", d.cursor)
        .add("captions", d.captions)
        .add("fullscreens", d.fullscreens)
        .add("desktop", d.desktop)
        .add("aspect", d.aspect)
        .add("voiceIsolation", d.voiceIsolation)
        .add("scenes", d.scenes)
        .add("transitions", d.transitions)
        .take();
}

void fromJson(const Json& json, EditDocument& d) {
    // A throw part way leaves `d` holding what was read so far, so its caller cannot use it.
    JsonObjectReader r(json);
    d.segments = r.required<std::vector<Segment>>(segmentList);
    // Every time map walks the segments; an edit of nothing has no output to map.
    if (d.segments.empty()) throwJson(JsonError::Kind::invalidValue, "an edit needs at least one segment", "segments");
    // The time maps walk the recording from its start through segments that join up; the edits
    // keep both exactly.
    if (d.segments.front().start != 0)
        throwJson(JsonError::Kind::invalidValue, "the first segment must start at the recording's start", "segments");
    for (std::size_t i = 1; i < d.segments.size(); ++i)
        if (d.segments[i].start != d.segments[i - 1].end)
            throwJson(JsonError::Kind::invalidValue, "a segment must start where the one before it ends", "segments");
    // Selections, transitions and commands find a segment by its id.
    std::unordered_set<Uuid> ids;
    ids.reserve(d.segments.size());
    for (const Segment& segment : d.segments)
        if (!ids.insert(segment.id).second)
            throwJson(JsonError::Kind::invalidValue, "two segments have the same id", "segments");
    d.volume = r.required<double>(documentFields[0]);
    d.look = r.optional<CameraLook>("look");
    d.divider = r.optional<DividerSettings>("divider");
    d.music = r.optional<MusicSettings>("music");
    d.zooms = r.optional<std::vector<ZoomRegion>>(zoomList);
    d.cursor = r.optional<CursorSettings>("cursor");
    d.captions = r.optional<Captions>("captions");
    d.fullscreens = r.optional<std::vector<LayoutRegion>>(fullscreenList);
    d.desktop = r.optional<DesktopStyle>("desktop");
    d.aspect = r.optional<OutputAspect>("aspect");
    d.voiceIsolation = r.optional<bool>("voiceIsolation");
    d.scenes = r.optional<std::vector<SceneRegion>>(sceneList);
    d.transitions = r.optional<std::vector<CutTransition>>(transitionList);
    // Nothing plays past the recording's end: what a stretch holds beyond it is never shown.
    const double duration = d.segments.back().end;
    keepInside(d.zooms, duration);
    keepInside(d.fullscreens, duration);
    keepInside(d.scenes, duration);
    if (d.captions) {
        for (CaptionWord& word : d.captions->words) {
            word.start = std::min(word.start, duration);
            word.end = std::min(word.end, duration);
        }
    }
    if (d.music) {
        MusicSettings& m = *d.music;
        // An unset bound stays unset; only a stored one is limited.
        if (m.videoFrom) m.videoFrom = std::min(*m.videoFrom, duration);
        if (m.videoTo) m.videoTo = std::min(*m.videoTo, duration);
    }
}

}  // namespace tessary
