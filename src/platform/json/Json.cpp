/*
 * Turns JSON text into value trees and back, and holds the checks on numbers, sizes and objects
 * that the templates in Json.h decode through. Incoming text is first counted, if a value limit is
 * given, then scanned for nesting depth, and only then built into a tree. Failed checks leave
 * through throwJson, often with an empty path: the readers in Json.h prefix keys as the exception
 * climbs, and decodeJson and encodeJson turn it into a Result. Parsing and dumping report their
 * own failures as a Result directly.
 */
#include "platform/json/Json.h"

namespace tessary {

// Gives, for example, `wrong type at "screen.focus": expected a number`; an empty path or detail
// drops its part. The switch has no default, so a new Kind needs a case here or its text starts
// blank.
std::string JsonError::message() const {
    std::string what;
    switch (kind) {
    case Kind::malformed: what = "not valid JSON"; break;
    case Kind::missingKey: what = "missing key"; break;
    case Kind::wrongType: what = "wrong type"; break;
    case Kind::unknownCase: what = "unknown case"; break;
    case Kind::nonFinite: what = "non-finite number"; break;
    case Kind::invalidValue: what = "invalid value"; break;
    }
    if (!path.empty()) what += " at \"" + path + "\"";
    if (!detail.empty()) what += ": " + detail;
    return what;
}

void throwJson(JsonError::Kind kind, std::string detail, std::string path) {
    // JsonError lists path before detail, the reverse of this function's parameters.
    throw JsonException(JsonError{kind, std::move(path), std::move(detail)});
}

double jsonFiniteDouble(const Json& j) {
    if (!j.is_number()) throwJson(JsonError::Kind::wrongType, "expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d)) throwJson(JsonError::Kind::nonFinite, "number is not finite");
    return d;
}

Json jsonDouble(double v) {
    // The library writes NaN and infinity as null, which would lose the value without an error.
    if (!std::isfinite(v)) throwJson(JsonError::Kind::nonFinite, "cannot encode a non-finite number");
    return Json(v);
}

// Only a reference is kept, so j must outlive the reader.
JsonObjectReader::JsonObjectReader(const Json& j) : m_json(j) {
    if (!j.is_object()) throwJson(JsonError::Kind::wrongType, "expected an object");
}

const Json* JsonObjectReader::find(std::string_view key) const {
    auto it = m_json.find(key);
    // The pointer leads into the object itself. A key holding null is found too, so callers test
    // is_null separately.
    return it == m_json.end() ? nullptr : &*it;
}

double JsonNumber::bounded(double v) const {
    if (v >= lowest && v <= highest) return v;
    switch (v < lowest ? below : above) {
    case Outside::clamp: return v < lowest ? lowest : highest;
    case Outside::wrap: {
        // With -180 and 180, 270 gives fmod(450, 360) = 90 and so -90; -190 gives -10, lifted to
        // 350, and so 170. The range must not be empty, as fmod by 0 is NaN.
        const double period = highest - lowest;
        double w = std::fmod(v - lowest, period);
        if (w < 0) w += period;
        // fmod of a value far beyond the period can land exactly on it.
        return w >= period ? lowest : lowest + w;
    }
    case Outside::refuse: break;
    }
    // Readers call bounded outside decodeAt, so the key has to enter the path here.
    throwJson(JsonError::Kind::invalidValue,
              why.empty() ? "outside " + std::to_string(lowest) + " ... " + std::to_string(highest) : std::string(why),
              std::string(key));
}

// The cast drops any fraction, so integer fields need whole-number bounds.
int JsonNumber::bounded(int v) const { return int(bounded(double(v))); }

void JsonObjectReader::checkSize(const JsonBound& bound, const Json& v) {
    // Other types keep size 0 and pass, leaving jsonAs to report the wrong type.
    std::size_t size = 0;
    if (v.is_string()) size = v.get_ref<const std::string&>().size();
    else if (v.is_array()) size = v.size();
    if (size > bound.most)
        throwJson(JsonError::Kind::invalidValue,
                  (v.is_string() ? "longer than " + std::to_string(bound.most) + " bytes"
                                 : "more than " + std::to_string(bound.most) + " elements"),
                  std::string(bound.key));
}

bool JsonObjectReader::has(std::string_view key) const { return find(key) != nullptr; }

Result<std::string, JsonError> dumpJson(const Json& json, int indent) {
    try {
        return json.dump(indent);
    } catch (const nlohmann::json::exception& e) {
        return JsonError{JsonError::Kind::invalidValue, {}, e.what()};
    }
}

namespace {
// Whether arrays and objects nest deeper than jsonMaxDepth, found by one pass over the text
// (brackets inside strings do not count). The parser itself would take any depth, but copying,
// comparing and writing a value recurse once per level, so a small file nested a few thousand
// levels deep would overflow the stack of whoever touches it next.
bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > jsonMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            // Stray closers can take depth below zero, but the parser rejects such text at the
            // first of them.
            --depth;
        }
    }
    return false;
}
}  // namespace

namespace {
// Counts values without building any; stops at the first value past the limit.
class ValueCounter : public nlohmann::json_sax<Json> {
public:
    explicit ValueCounter(std::size_t most) : m_left(most) {}
    bool null() override { return take(); }
    bool boolean(bool) override { return take(); }
    bool number_integer(number_integer_t) override { return take(); }
    bool number_unsigned(number_unsigned_t) override { return take(); }
    bool number_float(number_float_t, const string_t&) override { return take(); }
    bool string(string_t&) override { return take(); }
    bool binary(binary_t&) override { return take(); }
    bool start_object(std::size_t) override { return take(); }
    // Keys are free: {"a": [1, 2]} counts four, the object, the array and two numbers.
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return take(); }
    bool end_array() override { return true; }
    // Stops the pass with m_over still false, which tells bad syntax from too many values.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    bool overLimit() const { return m_over; }

private:
    bool take() {
        // Sets the flag and returns false, which makes sax_parse stop.
        if (m_left == 0) return !(m_over = true);
        --m_left;
        return true;
    }
    std::size_t m_left;
    bool m_over = false;
};
}  // namespace

Result<Json, JsonError> parseJson(std::string_view text, std::size_t maxValues) {
    // The counting pass keeps no stack of its own, so depth is checked by the full parse after.
    ValueCounter counter(maxValues);
    // A syntax error falls through, so the full parse below reports it.
    if (!Json::sax_parse(text, &counter, nlohmann::json::input_format_t::json, /*strict=*/true) && counter.overLimit())
        return JsonError{JsonError::Kind::malformed, {}, "more than " + std::to_string(maxValues) + " values"};
    return parseJson(text);
}

Result<Json, JsonError> parseJson(std::string_view text) {
    if (nestsTooDeeply(text))
        return JsonError{JsonError::Kind::malformed, {}, "nested more than " + std::to_string(jsonMaxDepth) + " levels deep"};
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, the parser marks a failure by returning a discarded value.
    if (j.is_discarded()) return JsonError{JsonError::Kind::malformed, {}, "the text is not valid JSON"};
    return j;
}

}  // namespace tessary
