#include "platform/json/Json.h"

namespace tessary {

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
    throw JsonException(JsonError{kind, std::move(path), std::move(detail)});
}

double jsonFiniteDouble(const Json& j) {
    if (!j.is_number()) throwJson(JsonError::Kind::wrongType, "expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d)) throwJson(JsonError::Kind::nonFinite, "number is not finite");
    return d;
}

Json jsonDouble(double v) {
    if (!std::isfinite(v)) throwJson(JsonError::Kind::nonFinite, "cannot encode a non-finite number");
    return Json(v);
}

JsonObjectReader::JsonObjectReader(const Json& j) : m_json(j) {
    if (!j.is_object()) throwJson(JsonError::Kind::wrongType, "expected an object");
}

const Json* JsonObjectReader::find(std::string_view key) const {
    auto it = m_json.find(key);
    return it == m_json.end() ? nullptr : &*it;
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
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > jsonMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
}  // namespace

Result<Json, JsonError> parseJson(std::string_view text) {
    if (nestsTooDeeply(text))
        return JsonError{JsonError::Kind::malformed, {}, "nested more than " + std::to_string(jsonMaxDepth) + " levels deep"};
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return JsonError{JsonError::Kind::malformed, {}, "the text is not valid JSON"};
    return j;
}

}  // namespace tessary
