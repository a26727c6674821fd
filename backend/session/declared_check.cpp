/*
 * Applies the rules that component types declare in their TypeInfo to a level's objects. Two
 * functions answer yes or no about volumes; the other two append to the caller's fault list and
 * leave its earlier entries alone. The name check also reads that list, so faults found before it
 * affect what it adds.
 */
#include "backend/session/declared_check.h"

#include <algorithm>
#include <set>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace glyph {

bool someBehaviourReactsTo(const std::string& tag) {
    // Gathered from the registry at the first call and then kept: a type registered later would
    // not be seen.
    static const std::set<std::string> tags = [] {
        std::set<std::string> all;
        for (const TypeInfo* type : Registry::all()) all.insert(type->reactsTo.begin(), type->reactsTo.end());
        return all;
    }();
    return tags.count(tag) > 0;
}

void checkDeclaredNames(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    std::set<std::string> active, reported;
    for (const GameObject* o : objects)
        if (o->activeInHierarchy()) active.insert(o->name());
    // Only a problem that begins with "missing:" counts. This loop ends before any push_back
    // below, which could invalidate its iterators.
    for (const LevelFault& f : faults)
        if (f.problem.rfind("missing:", 0) == 0) reported.insert(f.object);
    for (const GameObject* o : objects) {
        if (!o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            for (const auto& [name, what] : c->type().namedObjects)
                if (!active.count(name) && reported.insert(name).second)
                    faults.push_back({name, "missing: no active object of this name (" + what + ")"});
    }
}

bool handlesItsOwnVolume(const GameObject& volume) {
    for (const auto& c : volume.components())
        if (!c->type().onEntry.empty()) return true;
    return false;
}

// Unlike the name check, this one looks at inactive objects too.
void checkDeclaredReferences(const std::vector<GameObject*>& objects, std::vector<LevelFault>& faults) {
    for (const GameObject* o : objects) {
        for (const auto& c : o->components()) {
            const TypeInfo& type = c->type();
            for (const FieldInfo& f : type.fields) {
                if (!f.rule->required) continue;
                const Json value = f.get(*c);
                const std::string what = type.name + "." + f.name;
                const std::string why = " is empty (" + f.rule->note + ")";
                if (value.is_null()) faults.push_back({o->path(), what + why});
                // A list holding a reference and then null gives one fault, ending in "[1]" before
                // the note; a list with no entries gives none.
                if (value.is_array())
                    for (size_t i = 0; i < value.size(); ++i)
                        if (value[i].is_null()) faults.push_back({o->path(), what + "[" + std::to_string(i) + "]" + why});
            }
        }
    }
}

} // namespace glyph
