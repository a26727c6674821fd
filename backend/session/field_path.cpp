#include "backend/session/field_path.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "engine/core/json_text.h"

namespace glyph {
namespace {

// Resolves references in values set at run time against the live scene.
class LiveResolver : public RefResolver {
public:
    explicit LiveResolver(World& w) : world_(w) {}
    std::shared_ptr<GameObject> object(const std::string& path) override {
        GameObject* o = world_.findPath(path);
        return o ? o->shared_from_this() : nullptr;
    }
    std::shared_ptr<GameObject> templateRoot(const std::string& name) override {
        GameObject* t = world_.templateRoot(name);
        if (!t) throw DataError("(set)", "", "a loaded template (no \"" + name + "\")");
        return t->shared_from_this();
    }

private:
    World& world_;
};

} // namespace

std::optional<FieldPath> FieldPath::parse(const std::string& text, std::string* error) {
    FieldPath p;
    p.text = text;
    if (text == "time.scale") {
        p.timeScale = true;
        return p;
    }
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        *error = "bad path \"" + text + "\": expected OBJECTPATH/Component.field or time.scale";
        return std::nullopt;
    }
    const std::string last = text.substr(slash + 1);
    const size_t dot = last.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) {
        *error = "bad path \"" + text + "\": the last part must be Component.field";
        return std::nullopt;
    }
    p.object = text.substr(0, slash);
    p.component = last.substr(0, dot);
    p.field = last.substr(dot + 1);
    p.type = Registry::find(p.component);
    if (!p.type) {
        *error = "bad path \"" + text + "\": no component type \"" + p.component + "\"";
        return std::nullopt;
    }
    p.info = p.type->field(p.field);
    if (!p.info) {
        *error = "bad path \"" + text + "\": " + p.component + " has no field \"" + p.field + "\"";
        return std::nullopt;
    }
    return p;
}

Json FieldPath::read(const World& world) const {
    if (timeScale) return world.timeScale();
    GameObject* o = world.findPath(object);
    Component* c = o ? o->getComponent(component) : nullptr;
    return c ? info->get(*c) : Json();
}

std::string FieldPath::write(World& world, const Json& value) const {
    if (timeScale) {
        // Kept to what a float holds: a bigger number would turn into infinity.
        const bool fits = value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
        if (!fits) return "expected a number (the time scale)";
        world.setTimeScale(value.get<float>());
        return {};
    }
    GameObject* o = world.findPath(object);
    if (!o) return "no object \"" + object + "\"";
    Component* c = o->getComponent(component);
    if (!c) return "no " + component + " on \"" + object + "\"";
    LiveResolver resolver(world);
    const std::string fieldPointer = "/" + text;
    try {
        info->set(*c, value, FieldContext{"(set)", fieldPointer, &resolver});
        world.changed(o->transform());   // a collider's shape, say: the physics looks again
    } catch (const DataError& e) {
        // Where inside the value the fault is (a list entry, say), then what was expected.
        const std::string inside = e.path().rfind(fieldPointer, 0) == 0 ? e.path().substr(fieldPointer.size()) : "";
        return (inside.empty() ? "" : "at " + inside + ": ") + "expected " + e.expected();
    }
    return {};
}

std::string FieldPath::writeText(World& world, const std::string& valueText) const {
    Json value;
    try {
        value = parseValue(valueText);
    } catch (const DataError& e) {
        // JSON that no field could hold (a number beyond any double, lists nested too deep) is
        // still words a text field may take.
        if (!timeScale && write(world, Json(valueText)).empty()) return {};
        return (e.path().empty() ? "" : "at " + e.path() + ": ") + "expected " + e.expected();
    }
    const std::string error = write(world, value);
    // A text field takes the words as they stand, even when they read as JSON: a name "123".
    if (!error.empty() && !value.is_string() && !timeScale && write(world, Json(valueText)).empty()) return {};
    return error;
}

std::string formatValue(const Json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", d);
        return buf;
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + formatValue(v[i]);
        return s + "]";
    }
    return toJsonText(v);
}

std::string toJsonText(const Json& value, int indent) {
    // A text typed or set from a file in another encoding must not stop the run.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json parseValue(const std::string& text) {
    try {
        return parseJson(text, "(set)", false);
    } catch (const JsonSyntaxError&) {
        return text;
    }
}

Json dumpWorld(const World& world) {
    Json objects = Json::object();
    std::map<std::string, int> seen;
    for (auto& o : world.objects()) {
        if (o->removed()) continue;
        Json comps = Json::object();
        for (auto& c : o->components()) {
            Json fields = Json::object();
            for (auto& f : c->type().fields) fields[f.name] = f.get(*c);
            comps[c->typeName()] = std::move(fields);
        }
        if (comps.empty()) continue;
        std::string key = o->path();
        if (int n = seen[key]++) key += " #" + std::to_string(n + 1);
        objects[key] = std::move(comps);
    }
    return objects;
}

} // namespace glyph
