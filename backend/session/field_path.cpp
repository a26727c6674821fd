#include "backend/session/field_path.h"

#include <cmath>
#include <cstdio>
#include <map>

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
        if (!value.is_number()) return "time.scale takes a number";
        world.setTimeScale(value.get<float>());
        return {};
    }
    GameObject* o = world.findPath(object);
    if (!o) return "no object \"" + object + "\"";
    Component* c = o->getComponent(component);
    if (!c) return "no " + component + " on \"" + object + "\"";
    LiveResolver resolver(world);
    try {
        info->set(*c, value, FieldContext{"(set)", "/" + text, &resolver});
    } catch (const DataError& e) {
        return std::string(e.what());
    }
    return {};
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
    return v.dump();
}

Json parseValue(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error&) {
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
