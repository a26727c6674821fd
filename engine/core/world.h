#pragma once
// The World runs one game: the live scene's objects, the frame loop, game time and the global
// time scale, delayed calls, timed routines, removals, scene loads, and the services and systems
// (physics, input, ...) that the engine's modules plug in.
//
// One frame, in this order:
//   physics steps due (each: fixedUpdate handlers, then the systems' physics step, which detects
//   overlaps and sends trigger entries) -> update handlers -> delayed calls and routines due ->
//   lateUpdate handlers -> removals -> scene change.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"

namespace glyph {

struct Time {
    double time = 0;               // game seconds since the world began
    double unscaledTime = 0;       // real seconds since the world began
    float deltaTime = 0;           // game seconds of this frame (0.02 inside a physics step)
    float unscaledDeltaTime = 0;   // real seconds of this frame
    long frame = 0;                // frames run so far; the current frame's number while it runs
    bool inPhysicsStep = false;
    static constexpr float fixedDeltaTime = 0.02f;
    static constexpr float maximumDeltaTime = 1.f / 3.f;
};

// An engine module that takes part in every frame (physics, input, animation, ...).
class System {
public:
    virtual ~System() = default;
    virtual void beginFrame(World&) {}     // before anything else of the frame
    virtual void physicsStep(World&) {}    // after each step's fixedUpdate handlers
    virtual void endFrame(World&) {}       // after lateUpdate, before removals
};

// Where scenes come from: the build list. build() makes the scene's objects as detached trees
// (not yet live) or throws DataError; the World then swaps them in.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual int sceneCount() const = 0;
    virtual std::vector<GameObject*> build(World& world, int buildIndex) = 0;
};

// The decimal a float of seconds (or a time scale) was written as: 0.6f gives 0.6, not
// 0.60000002384. NaN and values below zero give 0.
double secondsMeant(float value);

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects -------------------------------------------------------------------------
    // A live object, created at once (its components wake as they are added).
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A detached object (scene being built, template): no lifecycle until adopted.
    GameObject& createDetached(std::string name, GameObject* parent = nullptr);
    // Makes detached trees live: every object is created first, then each wakes in order.
    void adopt(const std::vector<GameObject*>& roots);
    // Drops detached trees that will never go live (a scene that failed to build).
    void discardDetached(GameObject& root);
    // Copies a template or any object with its whole subtree; references inside the subtree
    // point at the copy's own objects. The copy is live and wakes at once.
    GameObject& spawn(const GameObject& original, GameObject* parent = nullptr);
    // The same copy, left detached under `parent` (or as a detached root): for building scenes.
    GameObject& copyDetached(const GameObject& original, GameObject* parent = nullptr);
    GameObject& spawn(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                      GameObject* parent = nullptr);
    // Removal takes effect at the end of the frame, or after `delay` seconds of game time.
    void remove(GameObject& object, float delay = 0);
    void remove(Component& component);
    void keepAcrossLoads(GameObject& object);

    // Look-up by name (or "a/b/c" path from a root) finds active objects only.
    GameObject* find(const std::string& nameOrPath) const;
    // Any live object by path from a root, active or not (tools, --watch, --set).
    GameObject* findPath(const std::string& path) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    // Every component of the class (or of one derived from it) on a live object, active ones
    // only unless asked, in calling order. The answer is kept, and worked out again from the
    // class's own members when one of them comes, goes or is turned on or off: asking every frame
    // costs little however many objects the scene holds.
    template <class T> T* findObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    std::vector<GameObject*> roots() const;
    // The live objects, in creation order.
    class Objects;
    Objects objects() const;

    // Templates by name (loaded from template files by the scene module).
    void addTemplate(const std::string& name, GameObject& root);
    GameObject* templateRoot(const std::string& name) const;

    // --- time ----------------------------------------------------------------------------
    const Time& time() const { return time_; }
    float deltaTime() const { return time_.deltaTime; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }   // NaN stops time too
    // Runs one frame of `realSeconds` of real time.
    void frame(double realSeconds);
    std::string clockPrefix() const;   // "[f 132 t 2.200]"

    // --- scenes --------------------------------------------------------------------------
    void setSceneSource(std::shared_ptr<SceneSource> source) { scenes_ = std::move(source); }
    SceneSource* sceneSource() const { return scenes_.get(); }
    int sceneCount() const { return scenes_ ? scenes_->sceneCount() : 0; }
    int sceneIndex() const { return sceneIndex_; }
    // The scene a loadScene asked for this frame (it opens after the frame); -1 when none.
    int pendingSceneIndex() const { return pendingScene_; }
    // Takes effect after the current frame. A scene that fails to build is refused with a log
    // line and the current scene stays.
    void loadScene(int buildIndex);
    // Loads at once (start-up, tests). Throws DataError if the scene does not build.
    void loadSceneNow(int buildIndex);

    // --- services and systems ------------------------------------------------------------
    template <class T> void provide(std::shared_ptr<T> service) { services_[typeid(T)] = std::move(service); }
    template <class T> T* tryService() const;
    template <class T> T& service() const;
    void addSystem(std::shared_ptr<System> system) { systems_.push_back(std::move(system)); }
    template <class T> T* system() const;
    Random& random() { return random_; }

    // --- dispatch (for the engine's modules) ---------------------------------------------
    // Runs one handler with the engine's containment: a failure logs one line and returns false.
    bool guard(Component& component, const char* handler, const std::function<void()>& body);
    static std::string handlerName(const Component& component, const char* handler);
    void sendTriggerEnter(GameObject& object, Collider& other);
    void callMethod(Component& component, const MethodInfo& method, const Json& argument = {});
    void invoke(Component& component, const std::string& method, float delay);
    void startRoutine(Component& component, Routine routine);
    void stopRoutines(Component& component);
    void setComponentEnabled(Component& component, bool enabled);
    Component& addComponent(GameObject& object, const TypeInfo& type);
    void activeChanged(GameObject& object, bool wasActive);
    // The order the frame loop calls components in: objects as they went live, then each
    // object's components as they were added. Systems that keep lists of their own use it too;
    // a component's place never changes once its object is live, so a list can keep it beside
    // the component and compare without touching components that may have gone since.
    struct CallOrder {
        long object = 0;
        long component = 0;
        auto operator<=>(const CallOrder&) const = default;
    };
    static CallOrder callOrder(const Component& c);
    // Counts changes that can move a component to another body: components added or removed,
    // objects re-parented, added or removed. Systems compare it to know when to look again.
    long structureVersion() const { return structureVersion_; }
    void structureChanged() { ++structureVersion_; }

    // --- the change log ------------------------------------------------------------------
    // The transforms whose local pose was set or whose parent changed, and those of objects that
    // went live, were turned on or off, gained a component, had their layer, a collider field or
    // a mesh renderer's mesh or shadow set, or a component switched on or off, for systems that
    // keep copies of their own (world poses, collision shapes, the render list): each reader holds
    // a cursor into the log and asks for what was logged since, then looks again at those
    // transforms and everything below them. A transform is listed once however often it is set
    // between two looks. The log is kept short: a reader that fell too far behind (or has not
    // looked yet) is told so, and looks at everything.
    void changed(Transform& transform);
    void forget(Transform& transform);   // a transform going away leaves the log
    // Calls visit(Transform&) for each transform logged since the cursor and moves the cursor to
    // the end; false (and no calls) when the log no longer reaches back to the cursor, as for a
    // new cursor (-1): then anything may have changed.
    template <class F> bool changesSince(long& cursor, F&& visit);
    // Tells this world from every other made before or after it (even one at the same address):
    // a reader keeping copies of a world's things keeps the number with its cursor.
    long serial() const { return serial_; }

private:
    // Declared before the objects, so that it outlives every transform the world destroys; those
    // that outlive the world are taken off it when it goes.
    struct ChangeLog {
        std::vector<Transform*> entries;   // null where a transform left or was listed again later
        long base = 0;                     // the place of entries.front() since the world began
        long readTo = 0;                   // the furthest place a reader has read to
        bool reading = false;
        ChangeLog() = default;
        ChangeLog(const ChangeLog&) = delete;
        ChangeLog& operator=(const ChangeLog&) = delete;
        ~ChangeLog();
        long end() const { return base + static_cast<long>(entries.size()); }
    };
    ChangeLog changes_;
    void trimChanges();
    long serial_;

    struct DelayedCall {
        double due;
        long seq;
        std::weak_ptr<Component> target;
        const MethodInfo* method;
        bool operator>(const DelayedCall& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct RoutineSlot {
        Routine::Handle handle;
        std::weak_ptr<GameObject> owner;
        std::weak_ptr<Component> component;
        double due = 0;
        long issuedFrame = 0;
        bool dead = false;
    };
    struct DelayedRemoval {
        double due;
        std::weak_ptr<GameObject> object;
    };

    GameObject& newObject(std::string name, GameObject* parent, bool live);
    void wakeTree(GameObject& root);
    void sleepTree(GameObject& root);
    void wake(Component& c);
    void queueStart(Component& c);
    void runStarts();
    // Components that have one kind of frame-loop handler and have started, in calling order.
    struct Listed {
        Component* component;
        CallOrder order;
    };
    struct HandlerList {
        bool TypeInfo::*has;
        std::vector<Listed> items;
    };
    template <class F> void dispatch(HandlerList& list, const char* handler, F&& call);
    void listHandlers(Component& c);
    void dropDestroyedHandlers();
    void goLive(GameObject& o);
    void runDelayedCalls();
    void runRoutines();
    void resumeRoutine(RoutineSlot& slot);
    void processRemovals();
    void removeComponentsPending();
    void removeObjectsPending();
    void destroyTree(GameObject& root);
    void killRoutinesOfInactive();
    void sweepRemoved();
    void closeObjectGaps();
    std::size_t liveCount() const { return objects_.size() - objectGaps_; }

    Time time_;
    float timeScale_ = 1;
    double physicsDebt_ = 0;
    Random random_{1};
    // Live, in creation order; empty where an object went (each object knows its place), until
    // the gaps make a quarter of the list and it is closed up: a removal then costs only what
    // went, not a walk over a long level's whole list.
    std::vector<std::shared_ptr<GameObject>> objects_;
    std::size_t objectGaps_ = 0;
    std::vector<GameObject*> removedUnswept_;               // removed, still in objects_
    std::vector<std::shared_ptr<GameObject>> detached_;    // built but not live (scenes, templates)
    std::unordered_map<std::string, GameObject*> templates_;
    std::vector<std::weak_ptr<Component>> startQueue_;
    std::priority_queue<DelayedCall, std::vector<DelayedCall>, std::greater<>> delayed_;
    long delayedSeq_ = 0;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::vector<std::weak_ptr<GameObject>> pendingRemovals_;
    std::vector<std::weak_ptr<Component>> pendingComponentRemovals_;
    std::vector<DelayedRemoval> delayedRemovals_;
    std::shared_ptr<SceneSource> scenes_;
    int sceneIndex_ = -1;
    int pendingScene_ = -1;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<System>> systems_;
    HandlerList fixedUpdates_{&TypeInfo::hasFixedUpdate, {}};
    HandlerList updates_{&TypeInfo::hasUpdate, {}};
    HandlerList lateUpdates_{&TypeInfo::hasLateUpdate, {}};
    int dispatching_ = 0;                                   // handler lists being walked
    bool handlersDirty_ = false;                            // destroyed components still listed
    std::vector<std::shared_ptr<void>> graveyard_;          // let go once no list is walked
    long liveOrder_ = 0;
    long componentOrder_ = 0;
    long structureVersion_ = 0;
    // findObjectsOfType's answers. The world keeps every component on a live object in a list of
    // its own class (its kind), in calling order, as they come and go. Each class asked for knows
    // the kinds that are of it, and keeps its two answers (active objects only, or all), each
    // until a member comes or goes, or (the first) an object holding one is turned on or off or
    // re-parented so that it shows or hides. The render list, the sound, the bot and several
    // behaviours ask for the same few classes every frame; an answer worked out again, or a class
    // asked for the first time, looks over the class's own members, not over every object of a
    // long level.
    struct Member {
        Component* component;   // null where one left, until the list is closed up
        CallOrder order;        // kept, so the list can be searched without touching components
    };
    struct Answer {
        bool fresh = false;
        std::vector<void*> found;   // T*, in calling order
    };
    struct Lookup;
    struct Kind {
        std::vector<Member> members;
        std::size_t gaps = 0;
        std::vector<Lookup*> lookups;   // the classes asked for that this kind is of
        std::size_t tried = 0;          // lookupList_[0, tried) have been tried on this kind
    };
    struct Lookup {
        bool (*holds)(Component*) = nullptr;   // whether a component is one of the class
        void* (*as)(Component*) = nullptr;     // the component as a T*
        std::vector<Kind*> kinds;
        Answer active, all;
    };
    template <class T> static bool holdsType(Component* c) { return componentAs<T>(c) != nullptr; }
    template <class T> static void* asType(Component* c) { return componentAs<T>(c); }
    template <class T> const std::vector<void*>& lookup(bool includeInactive) const;
    Lookup& newLookup(std::type_index type, bool (*holds)(Component*), void* (*as)(Component*)) const;
    const std::vector<void*>& answer(Lookup& l, bool includeInactive) const;
    // Tries every class asked for since the kind was last tried on `c`, one of its members: the
    // kind joins the look-ups of those it is one of.
    void tryLookups(Kind& kind, Component& c) const;
    // The component joins (or leaves) the members of its kind, and the answers of the classes it
    // is one of go stale.
    void joinLookups(Component& c);
    void leaveLookups(Component& c);
    void leaveLookups(GameObject& root);   // every component in the tree
    // The active-only answers that may hold a component of the tree go stale.
    void staleActiveLookups(GameObject& root);
    mutable std::unordered_map<const TypeInfo*, Kind> kinds_;
    mutable std::unordered_map<std::type_index, Lookup> lookups_;
    mutable std::vector<Lookup*> lookupList_;   // the map's entries, in the order first asked for
    mutable std::vector<std::pair<CallOrder, void*>> merging_;   // an answer of several kinds
    // system()'s answers by class, each found once: a system stays until the world goes.
    static std::size_t newSystemSlot();
    template <class T> static std::size_t systemSlot() {
        static const std::size_t slot = newSystemSlot();
        return slot;
    }
    mutable std::vector<void*> systemsFound_;
};

template <class T> T* World::tryService() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
}

template <class T> T& World::service() const {
    T* s = tryService<T>();
    if (!s) throw MissingReference(std::string("service ") + typeid(T).name());
    return *s;
}

template <class T> T* World::system() const {
    const std::size_t slot = systemSlot<T>();
    if (slot < systemsFound_.size() && systemsFound_[slot]) return static_cast<T*>(systemsFound_[slot]);
    for (auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) {
            if (slot >= systemsFound_.size()) systemsFound_.resize(slot + 1);
            systemsFound_[slot] = t;
            return t;
        }
    return nullptr;
}

// The live objects as a range over the world's list, passing over its gaps.
class World::Objects {
public:
    using List = std::vector<std::shared_ptr<GameObject>>;
    class iterator {
    public:
        iterator(List::const_iterator at, List::const_iterator end) : at_(at), end_(end) { skip(); }
        const std::shared_ptr<GameObject>& operator*() const { return *at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        List::const_iterator at_, end_;
    };
    Objects(const List& list, std::size_t size) : list_(&list), size_(size) {}
    iterator begin() const { return {list_->begin(), list_->end()}; }
    iterator end() const { return {list_->end(), list_->end()}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    const List* list_;
    std::size_t size_;
};

inline World::Objects World::objects() const { return Objects(objects_, liveCount()); }

template <class T> const std::vector<void*>& World::lookup(bool includeInactive) const {
    const std::type_index type(typeid(T));
    auto it = lookups_.find(type);
    Lookup& l = it != lookups_.end() ? it->second : newLookup(type, &holdsType<T>, &asType<T>);
    return answer(l, includeInactive);
}

template <class F> bool World::changesSince(long& cursor, F&& visit) {
    const long end = changes_.end();
    const bool reaches = cursor >= changes_.base && cursor <= end;
    const long from = cursor;
    cursor = end;
    changes_.readTo = std::max(changes_.readTo, end);
    if (!reaches) return false;
    changes_.reading = true;
    for (long at = from; at < end; ++at)
        if (Transform* t = changes_.entries[static_cast<std::size_t>(at - changes_.base)]) visit(*t);
    changes_.reading = false;
    return true;
}

template <class T> T* World::findObjectOfType(bool includeInactive) const {
    const std::vector<void*>& found = lookup<T>(includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T> std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    const std::vector<void*>& found = lookup<T>(includeInactive);
    std::vector<T*> out;
    out.reserve(found.size());
    for (void* t : found) out.push_back(static_cast<T*>(t));
    return out;
}

} // namespace glyph
