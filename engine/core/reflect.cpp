/*
 * Keeps the table of component types and converts the less simple field values between JSON and
 * C++. Types enter the table through static initialisers and are then looked up by name or by C++
 * type. When a file is read, each converter checks the JSON value before storing it, and a refusal
 * throws DataError through the FieldContext, which knows the file and the position. References go
 * through the context's resolver.
 */
#include "engine/core/reflect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"

namespace glyph {
namespace {
struct Types {
    std::vector<std::unique_ptr<TypeInfo>> list;
    std::map<std::string, const TypeInfo*> byName;
    std::map<std::type_index, const TypeInfo*> byType;
};
// A function-local static, because GLYPH_COMPONENT registers from static initialisers in other
// source files, whose order is not fixed; the first one to run builds the table.
Types& types() {
    static Types t;
    return t;
}
} // namespace

std::string FieldRule::describeRange() const {
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    // Needs at least one bound: with neither set, the last branch would read an empty high.
    // Callers test hasRange() first.
    std::string out = low && high ? "a number from " + number(*low) + " to " + number(*high)
                      : low       ? "a number of " + number(*low) + " or more"
                                  : "a number of at most " + number(*high);
    if (!unit.empty()) out += " (" + unit + ")";
    return out;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

bool Registry::insert(std::unique_ptr<TypeInfo> info) {
    auto& t = types();
    if (t.byName.count(info->name)) {
        std::fprintf(stderr, "component type registered twice: %s\n", info->name.c_str());
        std::abort();
    }
    // The maps hold plain pointers, which stay good as the list grows because moving a unique_ptr
    // does not move its TypeInfo. They must be filled before the move below empties info.
    t.byName[info->name] = info.get();
    t.byType[info->type] = info.get();
    t.list.push_back(std::move(info));
    return true;
}

const TypeInfo* Registry::find(const std::string& name) {
    auto& t = types();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(const std::type_index& type) {
    auto& t = types();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() {
    std::vector<const TypeInfo*> out;
    for (auto& i : types().list) out.push_back(i.get());
    return out;
}

// These small helpers let the templates in the header work with GameObject and Component while
// both are only forward-declared there.
std::string objectPathOf(const GameObject* o) { return o ? o->path() : std::string(); }
const std::string& typeNameOf(const Component* c) { return c->type().name; }
GameObject* ownerOf(Component* c) { return &c->gameObject(); }

Component* findComponentIf(GameObject& o, const std::function<bool(Component*)>& accepts) {
    for (auto& c : o.components())
        if (accepts(c.get())) return c.get();
    return nullptr;
}

std::string typeNameFor(const std::type_index& type) {
    const TypeInfo* t = Registry::find(type);
    return t ? t->name : std::string(type.name());
}

// Several angle triples describe the same rotation, so the angles written here can differ from
// those a file gave.
Json FieldTraits<glm::quat>::toJson(const glm::quat& q) {
    const glm::vec3 e = glm::degrees(glm::eulerAngles(q));
    return Json::array({e.x, e.y, e.z});
}

void FieldTraits<glm::quat>::fromJson(glm::quat& q, const Json& j, const FieldContext& cx) {
    glm::vec3 e;
    detail::vecFromJson(&e[0], 3, j, cx);
    q = glm::quat(glm::radians(e));
}

namespace detail {

bool isInt(const Json& j) {
    // Unsigned values are tested first, as one beyond the int64 range would turn negative if read
    // as int64. So 3000000000 is refused here, and 2.0 is refused below for being a floating-point
    // number.
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (!j.is_number_integer()) return false;
    const std::int64_t v = j.get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

bool isFloat(const Json& j) {
    // Compared as a double, before any narrowing: 1e38 passes, 1e39 does not.
    return j.is_number() && std::abs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

Json vecToJson(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

void vecFromJson(float* out, int n, const Json& j, const FieldContext& cx) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) cx.fail("a list of " + std::to_string(n) + " numbers");
    for (int i = 0; i < n; ++i) {
        // The index is added to the path, so a bad third entry is reported at ".../2".
        if (!isFloat(j[static_cast<size_t>(i)])) cx.at(static_cast<size_t>(i)).fail("a number");
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
}

Color colorFromJson(const Json& j, const FieldContext& cx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                        std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (!ok) cx.fail("a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
        // Each pair of hex digits becomes 0 to 1: "#ff8000" gives 1, 128/255 (about 0.5) and 0,
        // with alpha 1. The digit check above keeps stoi from throwing.
        auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) cx.fail("a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
    // Starts at ones so that a list of three leaves alpha opaque.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!isFloat(j[i])) cx.at(i).fail("a number from 0 to 1");
        v[i] = j[i].get<float>();
    }
    return {v[0], v[1], v[2], v[3]};
}

std::shared_ptr<GameObject> resolveObject(const Json& j, const FieldContext& cx) {
    // Null is accepted before the resolver is needed, so a method argument, whose context has no
    // resolver, may still be an empty reference.
    if (j.is_null()) return nullptr;
    if (!cx.resolver) cx.fail("no reference here");
    if (j.is_string()) {
        auto o = cx.resolver->object(j.get<std::string>());
        if (!o) cx.fail("the path of an object in this file (no object \"" + j.get<std::string>() + "\")");
        return o;
    }
    if (j.is_object() && j.contains("template") && j["template"].is_string()) {
        try {
            return cx.resolver->templateRoot(j["template"].get<std::string>());
        } catch (const DataError& e) {
            // A fault the resolver found at this file's top belongs to this value.
            if (e.file() == cx.file && e.path().empty()) cx.fail(e.expected());
            // Faults in another file, or deeper in this one, already carry a more exact position
            // and pass through unchanged.
            throw;
        }
    }
    cx.fail("an object path, {\"template\": NAME} or null");
}

} // namespace detail
} // namespace glyph
