#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/core/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// JSON for every stored value of the application.
//
// Forms: keys in the written order; points [x, y], sizes [w, h], rectangles [[x, y], [w, h]];
// UUIDs upper-case in the 36-character form (read in either case); enumerations by case name;
// absent optionals are not written. A non-finite number is an encoding error, never null.
//
// A value type T takes part by declaring, in its own namespace (found by lookup on T):
//   Json toJson(const T&);                 // throws JsonException on a non-finite number
//   void fromJson(const Json&, T&);        // throws JsonException on any mismatch
// and implements them with JsonObjectWriter / JsonObjectReader. Enumerations register their
// case names with TESSARY_JSON_ENUM. The exceptions stay inside the codec: callers use
// encodeJson / decodeJson, which return a Result.

namespace tessary {

using Json = nlohmann::ordered_json;

struct JsonError {
    enum class Kind {
        malformed,     // the text is not JSON
        missingKey,    // a required key is absent
        wrongType,     // a value has the wrong JSON type
        unknownCase,   // a string names no case of an enumeration
        nonFinite,     // NaN or infinity met while encoding or decoding
        invalidValue,  // the value breaks a rule of its type (say a speed that is not positive)
    };
    Kind kind = Kind::malformed;
    std::string path;    // dotted key path to the offending value, "" for the root
    std::string detail;  // what was expected or found

    std::string message() const;
};

class JsonException : public std::exception {
public:
    explicit JsonException(JsonError e) : m_error(std::move(e)), m_what(m_error.message()) {}
    const JsonError& error() const { return m_error; }
    JsonError& error() { return m_error; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    JsonError m_error;
    std::string m_what;
};

[[noreturn]] void throwJson(JsonError::Kind kind, std::string detail, std::string path = {});

// Enumerations: TESSARY_JSON_ENUM(CaptureMode, {{CaptureMode::camera, "camera"}, {CaptureMode::dual, "dual"}})
// at namespace scope beside the enum.
#define TESSARY_JSON_ENUM(Type, ...)                                                                                        \
    inline std::span<const std::pair<Type, std::string_view>> jsonEnumCases(Type) {                                         \
        static constexpr std::pair<Type, std::string_view> cases[] = __VA_ARGS__;                                           \
        return cases;                                                                                                       \
    }

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires(E e) {
    jsonEnumCases(e);
};

// Case name of an enumeration value ("" for a value without a name).
template <JsonEnum E>
std::string_view enumName(E value) {
    for (const auto& [v, name] : jsonEnumCases(E{}))
        if (v == value) return name;
    return {};
}

template <JsonEnum E>
std::optional<E> enumFromName(std::string_view name) {
    for (const auto& [v, n] : jsonEnumCases(E{}))
        if (n == name) return v;
    return std::nullopt;
}

namespace jsondetail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};
}  // namespace jsondetail

double jsonFiniteDouble(const Json& j);  // throws wrongType / nonFinite
Json jsonDouble(double v);               // throws nonFinite

// Encodes one value of any supported type.
template <class T>
Json jsonValue(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_enum_v<T>) {
        std::string_view name = enumName(v);
        if (name.empty()) throwJson(JsonError::Kind::unknownCase, "enumeration value without a name");
        return Json(std::string(name));
    } else if constexpr (std::is_integral_v<T>) {
        return Json(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return jsonDouble(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return Json(v.toString());
    } else if constexpr (std::is_same_v<T, Point>) {
        return Json::array({jsonDouble(v.x), jsonDouble(v.y)});
    } else if constexpr (std::is_same_v<T, Size>) {
        return Json::array({jsonDouble(v.width), jsonDouble(v.height)});
    } else if constexpr (std::is_same_v<T, Rect>) {
        return Json::array({jsonValue(v.origin), jsonValue(v.size)});
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (jsondetail::IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(jsonValue(e));
        return a;
    } else if constexpr (jsondetail::IsStringMap<T>::value) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[k] = jsonValue(e);
        return o;
    } else {
        return toJson(v);
    }
}

// Decodes one value of any supported type; throws JsonException.
template <class T>
T jsonAs(const Json& j) {
    using K = JsonError::Kind;
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throwJson(K::wrongType, "expected a Boolean");
        return j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        if (!j.is_string()) throwJson(K::wrongType, "expected a case name");
        const auto& s = j.get_ref<const std::string&>();
        auto e = enumFromName<T>(s);
        if (!e) throwJson(K::unknownCase, "unknown case \"" + s + "\"");
        return *e;
    } else if constexpr (std::is_integral_v<T>) {
        // A value that does not fit T is refused rather than wrapped or truncated.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (std::in_range<T>(u)) return static_cast<T>(u);
            throwJson(K::wrongType, "integer out of range");
        }
        if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if (std::in_range<T>(i)) return static_cast<T>(i);
            throwJson(K::wrongType, "integer out of range");
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18 &&
                std::in_range<T>(static_cast<std::int64_t>(d)))
                return static_cast<T>(d);
        }
        throwJson(K::wrongType, "expected an integer");
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(jsonFiniteDouble(j));
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) throwJson(K::wrongType, "expected a string");
        return j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Uuid>) {
        if (!j.is_string()) throwJson(K::wrongType, "expected a UUID string");
        auto u = Uuid::parse(j.get_ref<const std::string&>());
        if (!u) throwJson(K::wrongType, "expected a UUID string");
        return *u;
    } else if constexpr (std::is_same_v<T, Point>) {
        if (!j.is_array() || j.size() != 2) throwJson(K::wrongType, "expected [x, y]");
        return Point{jsonFiniteDouble(j[0]), jsonFiniteDouble(j[1])};
    } else if constexpr (std::is_same_v<T, Size>) {
        if (!j.is_array() || j.size() != 2) throwJson(K::wrongType, "expected [width, height]");
        return Size{jsonFiniteDouble(j[0]), jsonFiniteDouble(j[1])};
    } else if constexpr (std::is_same_v<T, Rect>) {
        if (!j.is_array() || j.size() != 2) throwJson(K::wrongType, "expected [[x, y], [width, height]]");
        return Rect{jsonAs<Point>(j[0]), jsonAs<Size>(j[1])};
    } else if constexpr (std::is_same_v<T, Json>) {
        return j;
    } else if constexpr (jsondetail::IsVector<T>::value) {
        if (!j.is_array()) throwJson(K::wrongType, "expected an array");
        T out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                out.push_back(jsonAs<typename T::value_type>(j[i]));
            } catch (JsonException& e) {
                auto& p = e.error().path;
                p = "[" + std::to_string(i) + "]" + (p.empty() || p[0] == '[' ? p : "." + p);
                throw;
            }
        }
        return out;
    } else if constexpr (jsondetail::IsStringMap<T>::value) {
        if (!j.is_object()) throwJson(K::wrongType, "expected an object");
        T out;
        for (auto it = j.begin(); it != j.end(); ++it) out.emplace(it.key(), jsonAs<typename T::mapped_type>(it.value()));
        return out;
    } else {
        T out{};
        fromJson(j, out);
        return out;
    }
}

// A stored number's range and what its reader does with a value outside it. A value type lists
// its numeric fields in one table that its fromJson reads through, so the tests can walk every
// stored number of a format from the reader's own list.
struct JsonNumber {
    enum class Outside {
        clamp,   // read as the nearest end
        wrap,    // brought into [lowest, highest) by whole periods (angles; set on both sides)
        refuse,  // the read fails
    };
    std::string_view key;
    double lowest = 0;
    double highest = 0;
    Outside below = Outside::clamp;  // what a value under `lowest` does
    Outside above = Outside::clamp;  // what a value over `highest` does
    std::string_view why = {};       // the refusal's reason, for a field that refuses

    // The value within range; throws invalidValue (path: the key) when it is refused.
    double bounded(double v) const;
    int bounded(int v) const;
    Point bounded(Point p) const { return {bounded(p.x), bounded(p.y)}; }
    Size bounded(Size s) const { return {bounded(s.width), bounded(s.height)}; }
    Rect bounded(const Rect& r) const { return {bounded(r.origin), bounded(r.size)}; }
};

// The most bytes a stored text, or elements a stored list, may hold; a larger one fails the read
// before anything of it is copied. Each bound lies far beyond any real value.
struct JsonBound {
    std::string_view key;
    std::size_t most = 0;
};

// Reads the keys of one JSON object. Errors thrown from a nested value get the key prefixed
// to their path, so the top-level error names the whole path ("screen.focus").
class JsonObjectReader {
public:
    explicit JsonObjectReader(const Json& j);  // throws wrongType unless j is an object

    bool has(std::string_view key) const;
    const Json* find(std::string_view key) const;  // nullptr when absent

    // Strict: a missing key or null fails the read.
    template <class T>
    T required(std::string_view key) const {
        const Json* v = find(key);
        if (!v || v->is_null())
            throwJson(JsonError::Kind::missingKey, "missing key \"" + std::string(key) + "\"", std::string(key));
        return decodeAt<T>(key, *v);
    }
    // Absent or null gives nothing; a present value must decode.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::nullopt;
        return decodeAt<T>(key, *v);
    }
    // Lenient: absent or null gives the fallback; a present value must decode.
    template <class T>
    T value(std::string_view key, T fallback) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return fallback;
        return decodeAt<T>(key, *v);
    }

    // Through a field's range.
    template <class T>
    T required(const JsonNumber& field) const {
        return field.bounded(required<T>(field.key));
    }
    template <class T>
    std::optional<T> optional(const JsonNumber& field) const {
        auto v = optional<T>(field.key);
        if (v) v = field.bounded(*v);
        return v;
    }
    template <class T>
    T value(const JsonNumber& field, T fallback) const {
        const Json* v = find(field.key);
        if (!v || v->is_null()) return fallback;
        return field.bounded(decodeAt<T>(field.key, *v));
    }

    // A text or a list within its bound: a larger one fails with invalidValue before it is read.
    template <class T>
    T required(const JsonBound& bound) const {
        const Json* v = find(bound.key);
        if (!v || v->is_null())
            throwJson(JsonError::Kind::missingKey, "missing key \"" + std::string(bound.key) + "\"", std::string(bound.key));
        checkSize(bound, *v);
        return decodeAt<T>(bound.key, *v);
    }
    template <class T>
    std::optional<T> optional(const JsonBound& bound) const {
        const Json* v = find(bound.key);
        if (!v || v->is_null()) return std::nullopt;
        checkSize(bound, *v);
        return decodeAt<T>(bound.key, *v);
    }
    template <class T>
    T value(const JsonBound& bound, T fallback) const {
        const Json* v = find(bound.key);
        if (!v || v->is_null()) return fallback;
        checkSize(bound, *v);
        return decodeAt<T>(bound.key, *v);
    }

private:
    template <class T>
    static T decodeAt(std::string_view key, const Json& v) {
        try {
            return jsonAs<T>(v);
        } catch (JsonException& e) {
            auto& p = e.error().path;
            p = std::string(key) + (p.empty() ? "" : (p[0] == '[' ? p : "." + p));
            throw;
        }
    }
    static void checkSize(const JsonBound& bound, const Json& v);
    const Json& m_json;
};

// Builds one JSON object with keys in the order they are added; empty optionals are skipped.
class JsonObjectWriter {
public:
    template <class T>
    JsonObjectWriter& add(std::string_view key, const T& v) {
        if constexpr (jsondetail::IsOptional<T>::value) {
            if (v) m_json[std::string(key)] = jsonValue(*v);
        } else {
            m_json[std::string(key)] = jsonValue(v);
        }
        return *this;
    }
    Json take() { return std::move(m_json); }

private:
    Json m_json = Json::object();
};

// Arrays and objects nested deeper than this are refused as malformed: no stored value of the
// application comes near it, and a bounded depth keeps every later copy, comparison and write
// of a parsed value within a bounded stack.
inline constexpr int jsonMaxDepth = 64;

Result<Json, JsonError> parseJson(std::string_view text);
// Same, refusing as malformed a text of more than `maxValues` values (numbers, strings, Booleans,
// nulls, arrays and objects each count one), found by a pass that builds nothing, so a small
// file of many tiny values cannot cost a large tree.
Result<Json, JsonError> parseJson(std::string_view text, std::size_t maxValues);
// The text of a JSON value (compact when indent < 0). Fails, instead of throwing, on a string
// that is not UTF-8, which JSON text cannot hold.
Result<std::string, JsonError> dumpJson(const Json& json, int indent = -1);

template <class T>
Result<T, JsonError> decodeJson(const Json& j) {
    try {
        return jsonAs<T>(j);
    } catch (const JsonException& e) {
        return e.error();
    } catch (const nlohmann::json::exception& e) {
        return JsonError{JsonError::Kind::wrongType, {}, e.what()};
    }
}

template <class T>
Result<T, JsonError> decodeJson(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return parsed.error();
    return decodeJson<T>(*parsed);
}

template <class T>
Result<T, JsonError> decodeJson(std::string_view text, std::size_t maxValues) {
    auto parsed = parseJson(text, maxValues);
    if (!parsed) return parsed.error();
    return decodeJson<T>(*parsed);
}

template <class T>
Result<Json, JsonError> encodeJson(const T& v) {
    try {
        return jsonValue(v);
    } catch (const JsonException& e) {
        return e.error();
    }
}

// Compact text (indent < 0) or pretty text.
template <class T>
Result<std::string, JsonError> encodeJsonText(const T& v, int indent = -1) {
    auto j = encodeJson(v);
    if (!j) return j.error();
    return dumpJson(*j, indent);
}

}  // namespace tessary
