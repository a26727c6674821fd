/*
 * Builds game objects from scene and template files. After a file is read and its lists are
 * expanded, a Builder creates the objects and queues what needs the whole file: references, track
 * placements and keep marks, which finish() then settles. A template is built once for each set of
 * parameters, stored in the World and copied for its instances. Templates inside templates recurse
 * through SceneLoader, whose stacks building_ and declaring_ detect cycles and gather parameter
 * names. BuildList maps build indices to scene files and hands them to the same loader.
 */
#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/scene/json_file.h"
#include "engine/scene/list_expansion.h"
#include "engine/scene/placement.h"

namespace glyph {
namespace {

// Shared by objects, template roots and overrides, which refuse some of these again on their own.
// A key added here is accepted from then on, so it also needs code in object() or apply() to have
// an effect, and the error texts list the keys separately.
const char* const kObjectKeys[] = {"name", "tag", "layer", "active", "keep", "position", "rotation", "scale",
                                   "place", "components", "children", "template", "overrides", "comment", "params"};

// Far deeper than any level needs; a file nested deeper is a mistake, and building it would
// exhaust the stack.
constexpr int kMaxDepth = 100;

// Counts the object itself: null gives 0 and an object without a parent gives 1.
int depthOf(const GameObject* o) {
    int depth = 0;
    for (; o; o = o->parent()) ++depth;
    return depth;
}

// Template parameters: every string value "$NAME" of a template file becomes the value of its
// parameter NAME (the "params" a template declares are their defaults).
void substitute(Json& j, const Json& params) {
    // Only a whole text is replaced, and by a value of any type. A name that is not in params
    // leaves the text as it was, and a value put in is not searched again.
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() > 1 && s[0] == '$')
            if (auto it = params.find(s.substr(1)); it != params.end()) j = *it;
    } else if (j.is_array() || j.is_object()) {
        for (auto& v : j) substitute(v, params);
    }
}

bool knownObjectKey(const std::string& k) {
    for (const char* key : kObjectKeys)
        if (k == key) return true;
    return false;
}

// Builds one file's objects. References are collected first and resolved once every object of
// the file exists, so an object may refer to one defined after it.
class Builder : public RefResolver {
public:
    // Without a scope, as for a scene, objects without a parent become roots and reference paths
    // begin with a root's name. With a scope, which is a template's root, paths are relative to
    // that object.
    Builder(World& world, SceneLoader& loader, std::string file, GameObject* scope = nullptr,
            Json params = Json::object())
        : world_(world), loader_(loader), file_(std::move(file)), scope_(scope), params_(std::move(params)) {}

    // Creates the object or copies its template, then applies the keys, adds the children and
    // finally runs the overrides. In that order an override can reach both the parts that came
    // from the template and the children just added.
    GameObject& object(const Json& j, const FieldContext& cx, GameObject* parent) {
        if (!j.is_object()) cx.fail("an object description { \"name\": ... }");
        // A parent at depth 99 may still get a child, at level 100; a parent at depth 100 may not.
        if (depthOf(parent) >= kMaxDepth) cx.fail("at most " + std::to_string(kMaxDepth) + " levels of children");
        for (auto& [k, v] : j.items())
            if (!knownObjectKey(k)) cx.at(k).fail("a known key (name, tag, layer, active, keep, position, rotation, scale, place, components, children, template, overrides)");
        GameObject* o;
        if (j.contains("template")) {
            const Json& t = j["template"];
            if (!t.is_string()) cx.at("template").fail("a template name");
            // The parameters of the file being built reach the templates inside it; the
            // instance's own "params" add to them and win.
            Json params = params_;
            if (j.contains("params")) {
                if (!j["params"].is_object()) cx.at("params").fail("{ \"NAME\": VALUE, ... }");
                for (auto& [k, v] : j["params"].items()) params[k] = v;
            }
            GameObject& tmpl = loadTemplate(t.get<std::string>(), cx.at("template"), params);
            // This check has to follow the load, because the names declared by the template and
            // those inside it are known only once they are built. It must pass the same merged
            // params as the load, since they are part of the key under which the names are stored.
            if (j.contains("params"))
                for (auto& [k, v] : j["params"].items())
                    if (!loader_.declares(t.get<std::string>(), params, k))
                        cx.at("params").at(k).fail("a parameter that the template or one inside it declares");
            // The stored template serves further instances, so the changes below are made to a
            // copy.
            o = &world_.copyDetached(tmpl, parent);
        } else {
            if (j.contains("params")) cx.at("params").fail("parameters only on a template instance");
            if (!j.contains("name") || !j["name"].is_string()) cx.at("name").fail("the object's name (a text string)");
            o = &world_.createDetached(j["name"].get<std::string>(), parent);
        }
        if (!parent && !scope_) roots_.push_back(o);
        if (!scope_ && !parent) scopeRootsDone_ = false;
        apply(*o, j, cx);
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) cx.at("children").fail("a list of objects");
            for (size_t i = 0; i < ch.size(); ++i) object(ch[i], cx.at("children").at(i), o);
        }
        if (j.contains("overrides")) overrides(*o, j["overrides"], cx.at("overrides"));
        return *o;
    }

    // Keys that may stand on any object, template instance or override.
    void apply(GameObject& o, const Json& j, const FieldContext& cx) {
        // Only keys that are present change something, so a template instance or an override
        // target keeps its other values.
        auto& t = o.transform();
        if (j.contains("name")) {
            if (!j["name"].is_string()) cx.at("name").fail("a text string");
            o.setName(j["name"].get<std::string>());
        }
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) cx.at("tag").fail("a text string");
            o.tag = j["tag"].get<std::string>();
        }
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            if (!detail::isInt(l) || l.get<int>() < 0 || l.get<int>() > 31) cx.at("layer").fail("a layer from 0 to 31");
            o.setLayer(l.get<int>());
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) cx.at("active").fail("true or false");
            o.setActive(j["active"].get<bool>());
        }
        if (j.contains("keep")) {
            if (!j["keep"].is_boolean()) cx.at("keep").fail("true or false");
            // Takes effect in finish(). A false here does not take back a true that was given
            // earlier for the same object.
            if (j["keep"].get<bool>()) keep_.push_back(&o);
        }
        if (j.contains("position")) {
            glm::vec3 position = t.localPosition();
            FieldTraits<glm::vec3>::fromJson(position, j["position"], cx.at("position"));
            t.setLocalPosition(position);
        }
        if (j.contains("rotation")) {
            glm::quat rotation = t.localRotation();
            FieldTraits<glm::quat>::fromJson(rotation, j["rotation"], cx.at("rotation"));
            t.setLocalRotation(rotation);
        }
        if (j.contains("scale")) {
            glm::vec3 scale = t.localScale();
            // A single number scales all three axes: 2 becomes (2, 2, 2).
            if (detail::isFloat(j["scale"])) scale = glm::vec3(j["scale"].get<float>());
            else FieldTraits<glm::vec3>::fromJson(scale, j["scale"], cx.at("scale"));
            t.setLocalScale(scale);
        }
        if (j.contains("place")) {
            if (!j["place"].is_object()) cx.at("place").fail("{ \"track\": PATH, \"at\": FRACTION, \"lane\": N }");
            // Has to wait, because the track may be defined later in the file. As placements run
            // in finish(), "place" wins over a "position" on the same object and builds on its
            // "rotation".
            places_.push_back({&o, j["place"], cx.at("place")});
        }
        if (j.contains("components")) components(o, j["components"], cx.at("components"));
    }

    void components(GameObject& o, const Json& list, const FieldContext& cx) {
        if (!list.is_array()) cx.fail("a list of components");
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            const FieldContext ccx = cx.at(i);
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                ccx.at("type").fail("a component with its \"type\"");
            const std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = Registry::find(typeName);
            if (!type) ccx.at("type").fail("a known component type (not \"" + typeName + "\")");
            // A component of this type that the object already has is changed rather than doubled,
            // which is how an instance or override adjusts what its template made. With "add":
            // true a further one is created. Without it, two entries of one type in the same list
            // work on the same component.
            Component* comp = o.getComponent(typeName);
            if (c.contains("add") && !c["add"].is_boolean()) ccx.at("add").fail("true or false");
            if (!comp || c.value("add", false)) comp = &o.addComponent(*type);
            for (auto& [key, value] : c.items()) {
                if (key == "type" || key == "add" || key == "comment") continue;
                if (key == "enabled") {
                    if (!value.is_boolean()) ccx.at(key).fail("true or false");
                    comp->setEnabled(value.get<bool>());
                    continue;
                }
                const FieldInfo* f = type->field(key);
                if (!f) ccx.at(key).fail("a field of " + typeName);
                // The contexts handed down carry no resolver; this one names the builder as
                // resolver, so that a field can look up objects and templates.
                const FieldContext fcx{file_, ccx.path + "/" + key, this};
                // References wait for finish(), since their target may not exist yet. The queue
                // holds its own copy of the value and shares ownership of the component; other
                // fields are set at once.
                if (f->isRef) refs_.push_back({comp->shared_from_this(), f, value, fcx});
                else f->set(*comp, value, fcx);
            }
        }
    }

    // Each path is looked up when its turn comes, so a child added or renamed by one override is
    // seen as such by the following ones. An empty path means the instance's own root.
    void overrides(GameObject& root, const Json& j, const FieldContext& cx) {
        if (!j.is_object()) cx.fail("{ \"child/path\": { ... } }");
        for (auto& [path, change] : j.items()) {
            GameObject* target = path.empty() ? &root : root.find(path);
            if (!target) cx.at(path).fail("the path of an object inside this instance");
            if (!change.is_object()) cx.at(path).fail("an object description");
            for (auto& [k, v] : change.items())
                if (!knownObjectKey(k) || k == "template" || k == "overrides" || k == "params")
                    cx.at(path).at(k).fail("a key an override may change (name, tag, layer, active, position, rotation, scale, place, components, children)");
            apply(*target, change, cx.at(path));
            // Children of an override are added after the object's own (an accessory on a part).
            if (change.contains("children")) {
                const Json& ch = change["children"];
                if (!ch.is_array()) cx.at(path).at("children").fail("a list of objects");
                for (size_t i = 0; i < ch.size(); ++i) object(ch[i], cx.at(path).at("children").at(i), target);
            }
        }
    }

    // Call it once, after the last object of the file is built. The index needs the final names,
    // and both the references and the placements after it search through that index; a second call
    // would enter the roots twice.
    void finish() {
        for (auto* r : roots_) rootsByName_[r->name()].push_back(r);
        rootsIndexed_ = true;
        for (auto& r : refs_) r.field->set(*r.component, r.value, r.cx);
        for (auto& p : places_) placeObject(*p.object, p.place, p.cx, *this);
        for (auto* k : keep_) world_.keepAcrossLoads(*k);
    }

    // Returns null when nothing matches and leaves the error to the caller. In a scene,
    // "Car/Body/Wheel" is split at its first slash: "Car" selects the root and "Body/Wheel" is
    // searched below it.
    std::shared_ptr<GameObject> object(const std::string& path) override {
        if (scope_) {
            if (path.empty() || path == ".") return scope_->shared_from_this();
            GameObject* o = scope_->find(path);
            return o ? o->shared_from_this() : nullptr;
        }
        const size_t slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        static const std::vector<GameObject*> kNone;
        // Until finish() has made the index, all roots built so far are candidates, which is why
        // the loop below still compares names.
        const std::vector<GameObject*>* candidates = &roots_;
        if (rootsIndexed_) {
            auto named = rootsByName_.find(rootName);
            candidates = named == rootsByName_.end() ? &kNone : &named->second;
        }
        // Roots may share a name. A path with a slash goes on to the next root of that name until
        // one contains the rest; a bare name gives the first in file order.
        for (auto* r : *candidates) {
            if (r->name() != rootName) continue;
            if (slash == std::string::npos) return r->shared_from_this();
            if (GameObject* o = r->find(path.substr(slash + 1))) return o->shared_from_this();
        }
        return nullptr;
    }

    // Gives the stored template itself, not a copy, built with no parameters beyond its declared
    // defaults.
    std::shared_ptr<GameObject> templateRoot(const std::string& name) override {
        return loadTemplate(name, {file_, "", this}).shared_from_this();
    }

    GameObject& loadTemplate(const std::string& name, const FieldContext& cx, const Json& params = Json::object()) {
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
            cx.fail("a template name inside the templates folder");
        // Compares names only, so a template that contains itself with different parameters is
        // refused too; each round would otherwise start another build.
        if (loader_.isBuilding(name)) cx.fail("a template that does not contain itself (\"" + name + "\" is being built)");
        try {
            return loader_.loadTemplate(world_, name, params);
        } catch (const DataError& e) {
            // A template file that cannot be read is reported where it is named. A missing file
            // further inside has already been reworded this way at its own level, and passes
            // through unchanged.
            if (e.file() != file_ && e.expected().rfind("a readable", 0) == 0)
                cx.fail("the name of a template file (no " + e.file() + ")");
            throw;
        }
    }

    const std::vector<GameObject*>& roots() const { return roots_; }

private:

    struct PendingRef {
        std::shared_ptr<Component> component;
        const FieldInfo* field;
        Json value;
        FieldContext cx;
    };
    struct PendingPlace {
        GameObject* object;
        Json place;
        FieldContext cx;
    };
    World& world_;
    SceneLoader& loader_;
    std::string file_;
    GameObject* scope_;
    Json params_;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> keep_;
    std::vector<PendingRef> refs_;
    std::vector<PendingPlace> places_;
    bool scopeRootsDone_ = true;
    // The roots by name, in file order, made once every object exists and its name is final: a
    // search through every root for each reference would grow with the square of the scene's size.
    std::unordered_map<std::string, std::vector<GameObject*>> rootsByName_;
    bool rootsIndexed_ = false;
};

} // namespace

SceneLoader::SceneLoader(std::string assetsDir) : assets_(std::move(assetsDir)) {}

// Returns the file's objects that have no parent, in file order. Any fault throws before the
// result is returned.
std::vector<GameObject*> SceneLoader::buildFile(World& world, const std::string& path, int* declaredIndex) {
    Json doc = readJsonFile(path);
    expandLists(doc, assets_, path);
    const FieldContext cx{path, "", nullptr};
    if (!doc.is_object()) cx.fail("a scene: { \"objects\": [ ... ] }");
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "buildIndex" && k != "comment") cx.at(k).fail("\"objects\" or \"buildIndex\"");
    if (!doc.contains("objects") || !doc["objects"].is_array()) cx.at("objects").fail("a list of objects");
    // A caller that passes null does not need the index, and "buildIndex" is then accepted without
    // a look at its value. Otherwise -1 means that the file declares none.
    if (declaredIndex) {
        *declaredIndex = -1;
        if (doc.contains("buildIndex")) {
            if (!detail::isInt(doc["buildIndex"]) || doc["buildIndex"].get<int>() < 0)
                cx.at("buildIndex").fail("a build index (0 or more)");
            *declaredIndex = doc["buildIndex"].get<int>();
        }
    }
    Builder b(world, *this, path);
    const Json& objects = doc["objects"];
    for (size_t i = 0; i < objects.size(); ++i) b.object(objects[i], cx.at("objects").at(i), nullptr);
    b.finish();
    return b.roots();
}

bool SceneLoader::isBuilding(const std::string& name) const {
    return std::find(building_.begin(), building_.end(), name) != building_.end();
}

// The same template with other values is a different stored object: "car" with COLOR red gets the
// key car?{"COLOR":"red"}, and without parameters just car. All values passed in count, even those
// the template does not use.
std::string SceneLoader::templateKey(const std::string& name, const Json& params) {
    return params.empty() ? name : name + "?" + params.dump();
}

// True only after loadTemplate has finished for the same name and params; an unknown key gives
// false.
bool SceneLoader::declares(const std::string& name, const Json& params, const std::string& param) const {
    auto it = declared_.find(templateKey(name, params));
    return it != declared_.end() && it->second.count(param) > 0;
}

GameObject& SceneLoader::loadTemplate(World& world, const std::string& name, const Json& params) {
    const std::string key = templateKey(name, params);
    if (GameObject* t = world.templateRoot(key)) {
        // A stored template is not built again, so the names it and its inner templates declare
        // are added here to the template now being built around it. Nothing has been pushed for
        // this call yet, so back() is that outer template's set.
        if (!declaring_.empty()) declaring_.back().insert(declared_[key].begin(), declared_[key].end());
        return *t;
    }
    // The template counts as being built for as long as this call runs, however it ends.
    building_.push_back(name);
    declaring_.emplace_back();
    // The destructor also runs when a fault throws. A name left in the list would make a later
    // load of this template look like a cycle.
    struct Building {
        std::vector<std::string>& list;
        std::vector<std::set<std::string>>& declaring;
        ~Building() {
            list.pop_back();
            declaring.pop_back();
        }
    } building{building_, declaring_};
    const std::string path = joinPath(assets_, "templates/" + name + ".json");
    Json doc = readJsonFile(path);
    // Lists come before parameters, so a "$NAME" inside a "make" is a key of the list entry, not a
    // template parameter.
    expandLists(doc, assets_, path);
    const FieldContext cx{path, "", nullptr};
    if (!doc.is_object()) cx.fail("a template: one object description");
    // Its parameters: the declared defaults, then the values given.
    Json values = Json::object();
    if (doc.contains("params")) {
        if (!doc["params"].is_object()) cx.at("params").fail("{ \"NAME\": DEFAULT, ... }");
        for (auto& [k, v] : doc["params"].items()) {
            values[k] = v;
            declaring_.back().insert(k);
        }
        // Removed once read, so that substitute works on the object description alone.
        doc.erase("params");
    }
    // Given values replace defaults: with a default SIZE of 1 and a given 3, "$SIZE" becomes 3.
    // Names this template does not declare are kept as well, because values is passed on to the
    // templates inside it.
    for (auto& [k, v] : params.items()) values[k] = v;
    substitute(doc, values);
    for (auto& [k, v] : doc.items())
        if (!knownObjectKey(k)) cx.at(k).fail("a known key (name, tag, layer, active, keep, position, rotation, scale, place, components, children, template, overrides)");
    // The root is built inside a scope so that its references are relative to it. A template
    // made from another one starts as a copy of that one; this file's keys then change the copy.
    GameObject* root;
    if (doc.contains("template")) {
        if (!doc["template"].is_string()) cx.at("template").fail("a template name");
        // This builder makes no objects; it lends its loadTemplate, with the checks on name and
        // cycles and with errors that name this file.
        Builder outer(world, *this, path);
        root = &world.copyDetached(outer.loadTemplate(doc["template"].get<std::string>(), cx.at("template"), values));
    } else {
        if (!doc.contains("name") || !doc["name"].is_string()) cx.at("name").fail("the template root's name");
        root = &world.createDetached(doc["name"].get<std::string>());
    }
    // Gets values as its parameters, so that template instances among the children receive them
    // too.
    Builder b(world, *this, path, root, values);
    b.apply(*root, doc, cx);
    if (doc.contains("children")) {
        const Json& ch = doc["children"];
        if (!ch.is_array()) cx.at("children").fail("a list of objects");
        for (size_t i = 0; i < ch.size(); ++i) b.object(ch[i], cx.at("children").at(i), root);
    }
    if (doc.contains("overrides")) b.overrides(*root, doc["overrides"], cx.at("overrides"));
    b.finish();
    // Stored only now, when the references are settled, so a template whose build throws is not
    // found by a later load.
    world.addTemplate(key, *root);
    // Inner loads have removed their own sets by now, so back() is this template's again,
    // including the names they passed up.
    declared_[key] = declaring_.back();
    // Passes the names to the enclosing template. If A contains B, the stack is A, B and B's names
    // go into A's set, so an instance of A may give B's parameters.
    if (declaring_.size() > 1) declaring_[declaring_.size() - 2].insert(declaring_.back().begin(), declaring_.back().end());
    return *root;
}

BuildList::BuildList(std::string assetsDir) : loader_(assetsDir) {
    const std::string path = joinPath(assetsDir, "scenes/build.json");
    const Json doc = readJsonFile(path);
    const FieldContext cx{path, "", nullptr};
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        cx.at("scenes").fail("a list of scene files, the loader first");
    // The position in "scenes" becomes the build index, so reordering the file renumbers the
    // scenes.
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& f = doc["scenes"][i];
        if (!f.is_string()) cx.at("scenes").at(i).fail("a scene file name");
        files_.push_back(joinPath(assetsDir, "scenes/" + f.get<std::string>()));
    }
    if (files_.empty()) cx.at("scenes").fail("at least the loader scene");
}

std::vector<GameObject*> BuildList::build(World& world, int buildIndex) {
    return loader_.buildFile(world, file(buildIndex));
}

// Returns the build index under which the file will run. If it cannot be read or parsed, the error
// is thrown before the list changes.
int BuildList::addFile(const std::string& path) {
    // A race of the list opened by its file runs as itself: its race number, its next race.
    for (int i = 0; i < sceneCount(); ++i) {
        std::error_code error;
        // Compares the files themselves, so another spelling of the same path matches. With the
        // error argument, a path that does not exist counts as no match instead of throwing.
        if (std::filesystem::equivalent(path, file(i), error)) return i;
    }
    int declared = -1;
    {
        const Json doc = readJsonFile(path);
        if (doc.is_object() && doc.contains("buildIndex") && detail::isInt(doc["buildIndex"]))
            declared = doc["buildIndex"].get<int>();
    }
    // With 4 scenes, a declared index of 2 replaces scene 2 for this list, while 9, a negative
    // number or none at all adds the file at the end as index 4.
    if (declared >= 0 && declared < sceneCount()) {
        files_[static_cast<size_t>(declared)] = path;
        return declared;
    }
    files_.push_back(path);
    return sceneCount() - 1;
}

} // namespace glyph
