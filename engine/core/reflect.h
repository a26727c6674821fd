#pragma once
// Reflection: each component class lists its fields and its callable methods once, by their own
// names, in a static reflect() function:
//
//   class coinspin : public Behaviour {
//   public:
//       float speed = 100;
//       void update() override;
//       static void reflect(Reflect<coinspin>& r) { r.field("speed", &coinspin::speed); }
//   };
//   GLYPH_COMPONENT(coinspin);        // in the .cpp
//
// That one list serves the scene loader (fields set from files), delayed calls and button
// bindings (methods by name), copies of templates (references remapped), --watch, --set and --dump.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/data_error.h"
#include "engine/core/inline_function.h"
#include "engine/core/ref.h"

namespace glyph {

using Json = nlohmann::json;
class Component;
class GameObject;

// Finds what a reference in a data file names. Paths are object names from a root, '/' between.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual std::shared_ptr<GameObject> object(const std::string& path) = 0;        // null if none
    virtual std::shared_ptr<GameObject> templateRoot(const std::string& name) = 0;  // throws DataError
};

// Where a value sits in a data file, for error messages.
struct FieldContext {
    std::string file;
    std::string path;            // JSON pointer of the value
    RefResolver* resolver = nullptr;
    [[noreturn]] void fail(const std::string& expected) const { throw DataError(file, path, expected); }
    FieldContext at(const std::string& key) const { return {file, path + "/" + key, resolver}; }
    FieldContext at(size_t index) const { return {file, path + "/" + std::to_string(index), resolver}; }
};

// Maps objects and components of a copied subtree to their copies (null: outside, keep).
struct Remap {
    std::function<std::shared_ptr<GameObject>(GameObject*)> object;
    std::function<std::shared_ptr<Component>(Component*)> component;
};

std::string objectPathOf(const GameObject* o);
const std::string& typeNameOf(const Component* c);
GameObject* ownerOf(Component* c);
Component* findComponentIf(GameObject& o, const std::function<bool(Component*)>& accepts);
std::string typeNameFor(const std::type_index& type);

template <class T, class = void>
struct FieldTraits;   // specialised below for every supported field type

namespace detail {
// A whole number that fits an int: a bigger one would silently wrap to some other value.
bool isInt(const Json& j);
// A number that fits a float: a bigger one would turn into infinity.
bool isFloat(const Json& j);
Json vecToJson(const float* v, int n);
void vecFromJson(float* out, int n, const Json& j, const FieldContext& cx);
Color colorFromJson(const Json& j, const FieldContext& cx);
std::shared_ptr<GameObject> resolveObject(const Json& j, const FieldContext& cx);
} // namespace detail

#define GLYPH_PLAIN_FIELD(T, check, expected)                                               \
    template <> struct FieldTraits<T> {                                                     \
        static constexpr bool isRef = false;                                                \
        static Json toJson(const T& v) { return v; }                                        \
        static void fromJson(T& v, const Json& j, const FieldContext& cx) {                 \
            if (!(check)) cx.fail(expected);                                                \
            v = j.get<T>();                                                                 \
        }                                                                                   \
        static void remap(T&, const Remap&) {}                                              \
        static void name(T&, const char*) {}                                                \
    };
GLYPH_PLAIN_FIELD(bool, j.is_boolean(), "true or false")
GLYPH_PLAIN_FIELD(int, detail::isInt(j), "a whole number")
GLYPH_PLAIN_FIELD(float, detail::isFloat(j), "a number")
GLYPH_PLAIN_FIELD(double, j.is_number(), "a number")
GLYPH_PLAIN_FIELD(std::string, j.is_string(), "a text string")
#undef GLYPH_PLAIN_FIELD

// Enum fields are written by name in data files. An enum becomes a field type by listing its
// names once, next to its declaration:
//   enum class directions { Center = 0, Diff = 1 };
//   template <> struct EnumNames<game::directions> {
//       static constexpr std::array<std::pair<game::directions, const char*>, 2> values{
//           {{game::directions::Center, "Center"}, {game::directions::Diff, "Diff"}}};
//   };
// A name the list does not hold is refused with the names it does hold.
template <class E>
struct EnumNames;

namespace detail {
template <class Values>
std::string enumChoices(const Values& values) {
    std::string out;
    for (const auto& [value, name] : values) out += (out.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return out;
}
} // namespace detail

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr bool isRef = false;
    static Json toJson(const E& v) {
        for (const auto& [value, name] : EnumNames<E>::values)
            if (value == v) return name;
        return static_cast<long long>(v);   // a value with no name (set in code) shows as its number
    }
    static void fromJson(E& v, const Json& j, const FieldContext& cx) {
        const auto& values = EnumNames<E>::values;
        if (j.is_string())
            for (const auto& [value, name] : values)
                if (j.get<std::string>() == name) {
                    v = value;
                    return;
                }
        const std::string given = j.is_string() ? " (not \"" + j.get<std::string>() + "\")" : "";
        cx.fail("one of the names " + detail::enumChoices(values) + given);
    }
    static void remap(E&, const Remap&) {}
    static void name(E&, const char*) {}
};

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr bool isRef = false;
    static Json toJson(const V& v) { return detail::vecToJson(&v[0], N); }
    static void fromJson(V& v, const Json& j, const FieldContext& cx) { detail::vecFromJson(&v[0], N, j, cx); }
    static void remap(V&, const Remap&) {}
    static void name(V&, const char*) {}
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <> struct FieldTraits<glm::quat> {
    static constexpr bool isRef = false;
    static Json toJson(const glm::quat& q);
    static void fromJson(glm::quat& q, const Json& j, const FieldContext& cx);
    static void remap(glm::quat&, const Remap&) {}
    static void name(glm::quat&, const char*) {}
};

template <> struct FieldTraits<Color> {
    static constexpr bool isRef = false;
    static Json toJson(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void fromJson(Color& c, const Json& j, const FieldContext& cx) { c = detail::colorFromJson(j, cx); }
    static void remap(Color&, const Remap&) {}
    static void name(Color&, const char*) {}
};

// An object reference: "path/from/root", {"template": "name"} or null.
template <> struct FieldTraits<Ref<GameObject>> {
    static constexpr bool isRef = true;
    static Json toJson(const Ref<GameObject>& r) {
        auto* o = r.get();
        return o ? Json(objectPathOf(o)) : Json();
    }
    static void fromJson(Ref<GameObject>& r, const Json& j, const FieldContext& cx) {
        r = Ref<GameObject>(detail::resolveObject(j, cx));
    }
    static void remap(Ref<GameObject>& r, const Remap& m) {
        if (auto* o = r.get())
            if (auto copy = m.object(o)) r = Ref<GameObject>(copy);
    }
    static void name(Ref<GameObject>& r, const char* n) { r.setName(n); }
};

// A component reference: the path of its object; the component is the first of the field's type.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr bool isRef = true;
    static Json toJson(const Ref<T>& r) {
        auto* c = r.get();
        return c ? Json(objectPathOf(ownerOf(c))) : Json();
    }
    static void fromJson(Ref<T>& r, const Json& j, const FieldContext& cx) {
        auto obj = detail::resolveObject(j, cx);
        if (!obj) {
            r.reset();
            return;
        }
        T* t = dynamic_cast<T*>(findComponentIf(*obj, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
        if (!t) cx.fail("an object with a " + typeNameFor(typeid(T)) + " component");
        r = Ref<T>(std::static_pointer_cast<T>(t->shared_from_this()));
    }
    static void remap(Ref<T>& r, const Remap& m) {
        if (auto* c = r.get())
            if (auto copy = m.component(c)) r = Ref<T>(std::dynamic_pointer_cast<T>(copy));
    }
    static void name(Ref<T>& r, const char* n) { r.setName(n); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr bool isRef = FieldTraits<T>::isRef;
    static Json toJson(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldTraits<T>::toJson(e));
        return a;
    }
    static void fromJson(std::vector<T>& v, const Json& j, const FieldContext& cx) {
        if (!j.is_array()) cx.fail("a list");
        // Built apart and swapped in whole, so a refused entry leaves the list as it was.
        std::vector<T> built(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::fromJson(built[i], j[i], cx.at(i));
        v = std::move(built);
    }
    static void remap(std::vector<T>& v, const Remap& m) {
        for (auto& e : v) FieldTraits<T>::remap(e, m);
    }
    static void name(std::vector<T>& v, const char* n) {
        for (auto& e : v) FieldTraits<T>::name(e, n);
    }
};

template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
    static constexpr bool isRef = FieldTraits<T>::isRef;
    static Json toJson(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldTraits<T>::toJson(e));
        return a;
    }
    static void fromJson(std::array<T, N>& v, const Json& j, const FieldContext& cx) {
        if (!j.is_array() || j.size() > N) cx.fail("a list of at most " + std::to_string(N) + " entries");
        std::array<T, N> built = v;   // swapped in whole, as lists are
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::fromJson(built[i], j[i], cx.at(i));
        v = std::move(built);
    }
    static void remap(std::array<T, N>& v, const Remap& m) {
        for (auto& e : v) FieldTraits<T>::remap(e, m);
    }
    static void name(std::array<T, N>& v, const char* n) {
        for (auto& e : v) FieldTraits<T>::name(e, n);
    }
};

// What a level may put in a field, declared next to it (see Reflect::range and ::required).
struct FieldRule {
    std::optional<double> low, high;   // a number's range, both ends included
    std::string unit;                  // "units per second", "seconds of game time"
    bool required = false;             // a reference the scene must set
    std::string note;                  // what the field is for, in the designer's words

    bool hasRange() const { return low || high; }
    bool fits(double v) const { return (!low || v >= *low) && (!high || v <= *high); }
    // "a number from 0 to 20 (units per second)"
    std::string describeRange() const;
};

// What a type of field holds, in words: "number", "list of object".
template <class T, class = void>
struct TypeLabel {
    static std::string text() { return "value"; }
};
#define GLYPH_TYPE_LABEL(T, label) \
    template <> struct TypeLabel<T> { static std::string text() { return label; } };
GLYPH_TYPE_LABEL(bool, "true/false")
GLYPH_TYPE_LABEL(int, "whole number")
GLYPH_TYPE_LABEL(float, "number")
GLYPH_TYPE_LABEL(double, "number")
GLYPH_TYPE_LABEL(std::string, "text")
GLYPH_TYPE_LABEL(glm::quat, "rotation [x, y, z] in degrees")
GLYPH_TYPE_LABEL(Color, "colour")
GLYPH_TYPE_LABEL(Ref<GameObject>, "object")
#undef GLYPH_TYPE_LABEL
template <int N>
struct TypeLabel<glm::vec<N, float, glm::defaultp>> {
    static std::string text() { return "[" + std::to_string(N) + " numbers]"; }
};
template <class T>
struct TypeLabel<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string text() { return typeNameFor(typeid(T)); }
};
template <class T>
struct TypeLabel<std::vector<T>> {
    static std::string text() { return "list of " + TypeLabel<T>::text(); }
};
template <class T, size_t N>
struct TypeLabel<std::array<T, N>> {
    static std::string text() { return "up to " + std::to_string(N) + " of " + TypeLabel<T>::text(); }
};
template <class E>
struct TypeLabel<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string text() { return "one of " + detail::enumChoices(EnumNames<E>::values); }
};

struct FieldInfo {
    std::string name;
    bool isRef = false;
    InlineFunction<Json(const Component&)> get;
    // Refuses a value outside the field's declared range, naming the range.
    InlineFunction<void(Component&, const Json&, const FieldContext&)> set;
    InlineFunction<void(Component&, const Remap&)> remap;
    InlineFunction<void(Component&)> nameRefs;
    InlineFunction<std::string()> typeLabel;
    std::shared_ptr<FieldRule> rule = std::make_shared<FieldRule>();
};

struct MethodInfo {
    std::string name;
    bool takesArgument = false;
    InlineFunction<void(Component&, const Json& argument)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    InlineFunction<std::shared_ptr<Component>()> create;
    InlineFunction<std::shared_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // The level rules the behaviour declares beside its fields (see Reflect::reactsTo, ::layer).
    std::string summary;                                  // one line on what it is
    std::vector<std::string> reactsTo;                    // volume tags its trigger entry reacts to
    std::vector<std::pair<int, std::string>> layers;      // layers it relies on, and what for
    std::string onEntry;   // what it does with whoever enters its own volume, whatever the tag; "" if nothing
    std::vector<std::pair<std::string, std::string>> namedObjects;   // objects it finds by name, and what for
    // Which frame-loop handlers the class has of its own: the World calls only those.
    bool hasFixedUpdate = true;
    bool hasUpdate = true;
    bool hasLateUpdate = true;
    // What look-ups of components by class (getComponent<T>) learnt of this class, one slot per
    // class asked for: 0 not asked yet, 1 it is one, 2 it is not. A frame asks the same few
    // questions of the same classes thousands of times, and each dynamic_cast searches the
    // class tree again. Atomic: races played side by side share the classes.
    static constexpr int kCastSlots = 128;
    mutable std::array<std::atomic<std::uint8_t>, kCastSlots> isA{};

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
};

template <class C>
class Reflect {
public:
    explicit Reflect(TypeInfo& info) : info_(info) {}

    template <class T>
    Reflect& field(const char* name, T C::*member) {
        using Tr = FieldTraits<T>;
        FieldInfo f;
        f.name = name;
        f.isRef = Tr::isRef;
        f.get = [member](const Component& c) { return Tr::toJson(static_cast<const C&>(c).*member); };
        const char* stable = internName(name);
        // Entries of a list that a file fills in are new references: they get the field's name
        // too, so an empty one is reported by it. The rule is shared by every copy of the field
        // (whose `set` this is), so it lives as long as `set` does.
        f.set = [member, stable, rule = f.rule.get()](Component& c, const Json& j, const FieldContext& cx) {
            if (rule->hasRange() && j.is_number() && !rule->fits(j.get<double>())) cx.fail(rule->describeRange());
            Tr::fromJson(static_cast<C&>(c).*member, j, cx);
            Tr::name(static_cast<C&>(c).*member, stable);
        };
        f.typeLabel = [] { return TypeLabel<T>::text(); };
        f.remap = [member](Component& c, const Remap& m) { Tr::remap(static_cast<C&>(c).*member, m); };
        f.nameRefs = [member, stable](Component& c) { Tr::name(static_cast<C&>(c).*member, stable); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // --- level rules, declared beside the fields -----------------------------------------
    //   r.field("camSpeed1", &running::camSpeed1).range(0, 100, "per second", "rate of the start glide")
    //    .field("cam1", &running::cam1).required("the race camera")
    //    .reactsTo(stuntTags()).layer(layers::kSign, "its forward ray reads the unsolved boards");
    // A range is both ends included; scene files, --set and input-script sets are refused outside
    // it, --watch marks a value that leaves it. A required reference left empty is a level fault
    // for --check. All of it goes into the designer's reference (glyphrun --reference).

    // The range, unit and purpose of the field listed last.
    Reflect& range(double low, double high, const char* unit = "", const char* note = "") {
        FieldRule& rule = lastRule();
        rule.low = low;
        rule.high = high;
        rule.unit = unit;
        if (*note) rule.note = note;
        return *this;
    }
    Reflect& atLeast(double low, const char* unit = "", const char* note = "") {
        FieldRule& rule = lastRule();
        rule.low = low;
        rule.unit = unit;
        if (*note) rule.note = note;
        return *this;
    }
    // The unit and purpose of the field listed last, for a number any value of which is handled.
    Reflect& unit(const char* unit, const char* note = "") {
        FieldRule& rule = lastRule();
        rule.unit = unit;
        if (*note) rule.note = note;
        return *this;
    }
    // The field listed last is a reference the scene must set.
    Reflect& required(const char* note) {
        FieldRule& rule = lastRule();
        rule.required = true;
        rule.note = note;
        return *this;
    }
    // What the field listed last is for.
    Reflect& note(const char* text) {
        lastRule().note = text;
        return *this;
    }
    Reflect& summary(const char* text) {
        info_.summary = text;
        return *this;
    }
    Reflect& reactsTo(const std::vector<std::string>& tags) {
        for (const auto& t : tags)
            if (std::find(info_.reactsTo.begin(), info_.reactsTo.end(), t) == info_.reactsTo.end()) info_.reactsTo.push_back(t);
        return *this;
    }
    // It finds the active object of this name in the scene: a level without one is at fault.
    Reflect& findsByName(const char* name, const char* what) {
        info_.namedObjects.emplace_back(name, what);
        return *this;
    }
    // Its own trigger volume reacts to whoever enters it, whatever the volume's tag says.
    Reflect& onEntry(const char* what) {
        info_.onEntry = what;
        return *this;
    }
    Reflect& layer(int number, const char* why) {
        info_.layers.emplace_back(number, why);
        return *this;
    }

    Reflect& method(const char* name, void (C::*fn)()) {
        info_.methods.push_back({name, false, [fn](Component& c, const Json&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    template <class A>
    Reflect& method(const char* name, void (C::*fn)(A)) {
        using Arg = std::decay_t<A>;
        info_.methods.push_back({name, true, [fn](Component& c, const Json& j) {
                                     Arg a{};
                                     FieldTraits<Arg>::fromJson(a, j, FieldContext{"(call)", "", nullptr});
                                     (static_cast<C&>(c).*fn)(a);
                                 }});
        return *this;
    }

    // Lists the fields and methods of a base class too.
    template <class B>
    Reflect& base() {
        Reflect<B> r(info_);
        B::reflect(r);
        return *this;
    }

private:
    static const char* internName(const char* name);
    FieldRule& lastRule() {
        if (info_.fields.empty()) throw std::logic_error(info_.name + ": a rule needs a field listed before it");
        return *info_.fields.back().rule;
    }
    TypeInfo& info_;
};

template <class C>
const char* Reflect<C>::internName(const char* name) {
    return name;   // string literals live for the whole run
}

class Registry {
public:
    template <class T>
    static bool add(const char* name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::make_shared<T>(); };
        info->clone = [](const Component& c) { return std::make_shared<T>(static_cast<const T&>(c)); };
        // A class that does not override a handler still names Component's empty one.
        using Empty = void (Component::*)();
        info->hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), Empty>;
        info->hasUpdate = !std::is_same_v<decltype(&T::update), Empty>;
        info->hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), Empty>;
        Reflect<T> r(*info);
        T::reflect(r);
        return insert(std::move(info));
    }
    static const TypeInfo* find(const std::string& name);
    static const TypeInfo* find(const std::type_index& type);
    static std::vector<const TypeInfo*> all();

private:
    static bool insert(std::unique_ptr<TypeInfo> info);
};

template <class T>
const TypeInfo& typeOf() {
    const TypeInfo* t = Registry::find(typeid(T));
    if (!t) throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
    return *t;
}

} // namespace glyph

// Registers a component class by its own name. Use once, at namespace scope in its .cpp.
#define GLYPH_COMPONENT(Class) \
    static const bool glyph_registered_##Class [[maybe_unused]] = ::glyph::Registry::add<Class>(#Class)
