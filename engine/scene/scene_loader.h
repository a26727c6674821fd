#pragma once
// Scene and template files.
//
// A scene file:
//   { "objects": [ OBJECT, ... ], "buildIndex": 1 /* optional, for fixture scenes */ }
// OBJECT:
//   { "name": "aj", "tag": "Player", "layer": 0, "active": true, "keep": false,
//     "position": [x, y, z], "rotation": [x, y, z] /* degrees */, "scale": [x, y, z] or s,
//     "place": { "track": "Track", "at": 0.25, "lane": 1, "height": 0 },  // instead of position
//     "components": [ { "type": "running", "enabled": true, "speed": 5, "cam1": "cam1" } ],
//     "children": [ OBJECT, ... ] }
// A template instance is an OBJECT with "template": "effects/coin" (assets/templates/effects/
// coin.json, itself one OBJECT); its own keys override the template root's, its "components"
// add to or change the root's components by type, and
//   "overrides": { "child/path": { "active": false, "components": [ { "type": "T", ... } ] } }
// change objects inside the copy; an override's "children" are added to that object.
// Template parameters: a template file may declare "params": { "shape": "V" } (the defaults) and
// use "$shape" for any value; an instance passes "params": { "shape": "^" }. Parameters reach
// the templates inside a template too, so a gate passes its shape to its boards.
// { "forEach": "LIST", "make": ... } inside any list stands for one item per entry of
// assets/lists/LIST.json (engine/scene/list_expansion.h).
// References are object paths: from a root of the scene in a scene file, from the template's
// root ("" is the root itself) in a template file; {"template": "name"} names a template; a
// component reference is the path of the object that carries it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace glyph {

class SceneLoader {
public:
    explicit SceneLoader(std::string assetsDir);
    const std::string& assetsDir() const { return assets_; }

    // Builds a scene file's objects as detached trees. Throws DataError.
    std::vector<GameObject*> buildFile(World& world, const std::string& path, int* declaredIndex = nullptr);
    // The root of a template, loaded once per world. Throws DataError.
    // `params` are the values given to its parameters (an object; empty for the defaults).
    GameObject& loadTemplate(World& world, const std::string& name, const Json& params = Json::object());
    // Whether the template, loaded with these parameter values, or one inside it declares `param`.
    bool declares(const std::string& name, const Json& params, const std::string& param) const;
    // True while the template is being built: a file that reaches it again contains itself.
    bool isBuilding(const std::string& name) const;

private:
    static std::string templateKey(const std::string& name, const Json& params);
    std::string assets_;
    std::vector<std::string> building_;
    std::vector<std::set<std::string>> declaring_;            // per template being built
    std::map<std::string, std::set<std::string>> declared_;   // by template key
};

// The scene order by build index: assets/scenes/build.json, { "scenes": ["loader.json", ...] }.
class BuildList : public SceneSource {
public:
    explicit BuildList(std::string assetsDir);   // throws DataError
    int sceneCount() const override { return static_cast<int>(files_.size()); }
    std::vector<GameObject*> build(World& world, int buildIndex) override;
    const std::string& file(int buildIndex) const { return files_.at(static_cast<size_t>(buildIndex)); }
    // A scene file by its path: returns the build index it runs as — its place in the list if
    // it is one of the list's files; for a file outside the list (a fixture or a level being
    // made) its own "buildIndex" if it names one (it then stands in for that scene), else one
    // past the list.
    int addFile(const std::string& path);
    SceneLoader& loader() { return loader_; }

private:
    SceneLoader loader_;
    std::vector<std::string> files_;
};

} // namespace glyph
