#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "engine/core/log.h"

namespace glyph {

namespace {
// The log lines carry the clock of the newest world (tests and tools may make a few).
World* clockOwner = nullptr;
// How many times in one go removals that removal handlers asked for are carried out.
constexpr int kRemovalRounds = 16;
// Gaps left in the object list are closed up once there are more than this and a quarter of it.
constexpr std::size_t kFewObjectGaps = 64;
// Gaps left in a class's members are closed up once they make a quarter of the list.
constexpr std::size_t kFewMemberGaps = 16;
} // namespace

// Delays and time scales are written as decimals (0.6 s, 1.6 s, 0.2) and held in floats, which
// cannot hold most of them: 0.6f is 0.60000002384. Added to the game clock as it stands, such a
// delay falls due a hair after the frame it names, and so one frame late. The decimal the float
// was written as is the shortest one that reads back as the same float; that is the value meant.
double secondsMeant(float value) {
    if (!(value > 0)) return 0;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double meant = value;
    std::from_chars(text, written.ptr, meant);
    return meant;
}

namespace {
std::atomic<long> worldsMade{0};
} // namespace

World::World() : serial_(++worldsMade) {
    clockOwner = this;
    Log::setClock([this] { return clockPrefix(); });
}

World::~World() {
    if (clockOwner == this) {
        clockOwner = nullptr;
        Log::setClock({});
    }
    // Routines hold frames that may refer to components: end them before the objects go.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
}

World::ChangeLog::~ChangeLog() {
    for (Transform* t : entries)
        if (t) t->changeAt_ = -1;
}

void World::changed(Transform& t) {
    // Still unread by every reader: they will all come to it.
    if (t.changeAt_ >= changes_.readTo && t.changeAt_ >= changes_.base) return;
    if (t.changeAt_ >= changes_.base) changes_.entries[static_cast<std::size_t>(t.changeAt_ - changes_.base)] = nullptr;
    if (!changes_.reading && changes_.entries.size() >= std::max<std::size_t>(4096, liveCount())) trimChanges();
    t.changeAt_ = changes_.end();
    changes_.entries.push_back(&t);
}

void World::forget(Transform& t) {
    if (t.changeAt_ >= changes_.base && t.changeAt_ < changes_.end())
        changes_.entries[static_cast<std::size_t>(t.changeAt_ - changes_.base)] = nullptr;
    t.changeAt_ = -1;
}

// Drops what every reader that keeps up has read (all of it when none has read lately): a reader
// further behind then looks at everything.
void World::trimChanges() {
    long keepFrom = changes_.readTo > changes_.base ? changes_.readTo : changes_.end();
    keepFrom = std::min(keepFrom, changes_.end());
    const auto drop = static_cast<std::size_t>(keepFrom - changes_.base);
    for (std::size_t i = 0; i < drop; ++i)
        if (Transform* t = changes_.entries[i]) t->changeAt_ = -1;
    changes_.entries.erase(changes_.entries.begin(), changes_.entries.begin() + static_cast<std::ptrdiff_t>(drop));
    changes_.base = keepFrom;
}

std::string World::clockPrefix() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[f %ld t %.3f]", time_.frame, time_.time);
    return buf;
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& World::newObject(std::string name, GameObject* parent, bool live) {
    auto obj = std::make_shared<GameObject>(*this, std::move(name));
    GameObject& o = *obj;
    if (parent) {
        o.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o.transform_);
    }
    if (live) o.slot_ = objects_.size();
    (live ? objects_ : detached_).push_back(std::move(obj));
    o.attached_ = live;
    if (live) goLive(o);
    return o;
}

GameObject& World::createObject(std::string name, GameObject* parent) {
    GameObject& o = newObject(std::move(name), parent, parent ? parent->attached() : true);
    if (o.attached_ && o.activeInHierarchy()) wakeTree(o);
    return o;
}

GameObject& World::createDetached(std::string name, GameObject* parent) { return newObject(std::move(name), parent, false); }

namespace {
void depthFirst(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (auto* c : root.transform().children()) depthFirst(c->gameObject(), out);
}
} // namespace

void World::adopt(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> order;
    for (auto* r : roots) depthFirst(*r, order);
    // The trees leave the detached list in one sweep (a search per object would make a big
    // scene's load grow with the square of its size), then go live in depth-first order.
    for (auto* o : order) o->adoption_ = GameObject::Adoption::Asked;
    // A spawned copy is the newest of the detached objects: when the trees are all at the end of
    // the list, only that end is looked at, not every template held.
    std::size_t from = detached_.size();
    while (from > detached_.size() - std::min(order.size(), detached_.size()) &&
           detached_[from - 1]->adoption_ == GameObject::Adoption::Asked)
        --from;
    if (detached_.size() - from < order.size()) from = 0;
    std::vector<std::shared_ptr<GameObject>> leaving;
    const auto first = detached_.begin() + static_cast<std::ptrdiff_t>(from);
    detached_.erase(std::remove_if(first, detached_.end(), [&](std::shared_ptr<GameObject>& p) {
                        if (p->adoption_ != GameObject::Adoption::Asked) return false;
                        p->adoption_ = GameObject::Adoption::Found;
                        leaving.push_back(std::move(p));
                        return true;
                    }),
                    detached_.end());
    objects_.reserve(objects_.size() + leaving.size());
    for (auto* o : order) {
        const bool found = o->adoption_ == GameObject::Adoption::Found;
        o->adoption_ = GameObject::Adoption::None;
        if (!found) continue;
        o->slot_ = objects_.size();
        objects_.push_back(o->shared_from_this());
        o->attached_ = true;
        goLive(*o);
    }
    leaving.clear();
    // Every object exists before any of them wakes.
    for (auto* o : order)
        if (o->attached_ && o->activeInHierarchy())
            for (size_t i = 0; i < o->components_.size(); ++i) wake(*o->components_[i]);
}

void World::discardDetached(GameObject& root) {
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (auto* o : order) o->removed_ = true;
    std::erase_if(detached_, [](auto& o) { return o->removed_; });
}

Component& World::addComponent(GameObject& object, const TypeInfo& type) {
    auto c = type.create();
    c->object_ = &object;
    c->type_ = &type;
    c->order_ = ++componentOrder_;
    for (auto& f : type.fields) f.nameRefs(*c);
    object.components_.push_back(c);
    structureChanged();
    if (object.attached_ && !object.removed_) joinLookups(*c);
    changed(object.transform_);
    if (object.attached_ && object.activeInHierarchy()) wake(*c);
    return *c;
}

GameObject& World::spawn(const GameObject& original, GameObject* parent) {
    return spawn(original, original.transform().position(), original.transform().rotation(), parent);
}

GameObject& World::spawn(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                         GameObject* parent) {
    GameObject& root = copyDetached(original, nullptr);
    if (parent) root.transform_.setParent(&parent->transform_, false);
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    if (parent && !parent->attached()) return root;
    adopt({&root});
    return root;
}

GameObject& World::copyDetached(const GameObject& original, GameObject* parent) {
    // Copy the subtree detached, then point its inner references at the copy's own objects.
    std::unordered_map<const GameObject*, GameObject*> objMap;
    std::unordered_map<const Component*, Component*> compMap;
    std::function<GameObject&(const GameObject&, GameObject*)> copy = [&](const GameObject& src,
                                                                         GameObject* dstParent) -> GameObject& {
        GameObject& dst = newObject(src.name(), dstParent, false);
        dst.tag = src.tag;
        dst.setLayer(src.layer());
        dst.activeSelf_ = src.activeSelf_;
        dst.transform_.setLocalPosition(src.transform_.localPosition());
        dst.transform_.setLocalRotation(src.transform_.localRotation());
        dst.transform_.setLocalScale(src.transform_.localScale());
        objMap[&src] = &dst;
        for (auto& c : src.components_) {
            auto cc = c->type_->clone(*c);
            cc->object_ = &dst;
            cc->type_ = c->type_;
            cc->order_ = ++componentOrder_;
            for (auto& f : cc->type_->fields) f.nameRefs(*cc);
            compMap[c.get()] = cc.get();
            dst.components_.push_back(std::move(cc));
        }
        for (auto* ch : src.transform_.children_) copy(*ch->owner_, &dst);
        return dst;
    };
    GameObject& root = copy(original, nullptr);
    root.activeSelf_ = original.activeSelf_;
    Remap remap{[&](GameObject* o) -> std::shared_ptr<GameObject> {
                    auto it = objMap.find(o);
                    return it == objMap.end() ? nullptr : it->second->shared_from_this();
                },
                [&](Component* c) -> std::shared_ptr<Component> {
                    auto it = compMap.find(c);
                    return it == compMap.end() ? nullptr : it->second->shared_from_this();
                }};
    for (auto& [src, dst] : compMap)
        for (auto& f : dst->type_->fields)
            if (f.isRef) f.remap(*dst, remap);
    if (parent) root.transform_.setParent(&parent->transform_, false);
    return root;
}

void World::remove(GameObject& object, float delay) {
    if (object.removed_ || !object.attached_) return;
    if (delay > 0) {
        delayedRemovals_.push_back({time_.time + secondsMeant(delay), object.shared_from_this()});
        return;
    }
    if (object.removalPending_) return;
    object.removalPending_ = true;
    pendingRemovals_.push_back(object.shared_from_this());
}

void World::remove(Component& component) {
    if (component.destroyed_) return;
    pendingComponentRemovals_.push_back(component.shared_from_this());
}

void World::keepAcrossLoads(GameObject& object) { object.transform_.root().owner_->keptAcrossLoads_ = true; }

GameObject* World::find(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos) {
        GameObject* o = findPath(nameOrPath);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    for (auto& o : objects())
        if (!o->removed_ && o->name_ == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::findPath(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (auto& o : objects()) {
        if (o->removed_ || o->parent() || o->name_ != rootName) continue;
        if (slash == std::string::npos) return o.get();
        if (GameObject* found = o->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

GameObject* World::findWithTag(const std::string& tag) const {
    for (auto& o : objects())
        if (!o->removed_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects())
        if (!o->removed_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects())
        if (!o->removed_ && !o->parent()) out.push_back(o.get());
    return out;
}

void World::addTemplate(const std::string& name, GameObject& root) {
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (auto* o : order) o->isTemplate_ = true;
    templates_[name] = &root;
}

GameObject* World::templateRoot(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool World::guard(Component& c, const char* handler, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const MissingReference& e) {
        Log::write("MissingReference in " + handlerName(c, handler) + ": " + e.what() + " is empty");
    } catch (const std::exception& e) {
        Log::write("Error in " + handlerName(c, handler) + ": " + e.what());
    } catch (...) {
        Log::write("Error in " + handlerName(c, handler) + ": an unknown failure");
    }
    return false;
}

// "aj (1)/running.update": the object's path, as --watch and --set write it, so a line says
// which of several runners failed.
std::string World::handlerName(const Component& c, const char* handler) {
    return c.gameObject().path() + "/" + c.typeName() + "." + handler;
}

void World::wake(Component& c) {
    GameObject& o = *c.object_;
    if (c.destroyed_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        guard(c, "awake", [&] { c.awake(); });
    }
    if (c.enabled_ && !c.enableCalled_ && o.attached_ && o.activeInHierarchy() && !c.destroyed_) {
        c.enableCalled_ = true;
        guard(c, "onEnable", [&] { c.onEnable(); });
        queueStart(c);
    }
}

void World::queueStart(Component& c) {
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.push_back(c.shared_from_this());
}

void World::runStarts() {
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& w : queue) {
            auto c = w.lock();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || c->destroyed_ || !c->enableCalled_) continue;
            c->started_ = true;
            listHandlers(*c);
            guard(*c, "start", [&] { c->start(); });
        }
    }
}

void World::wakeTree(GameObject& root) {
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (auto* o : order)
        if (o->activeInHierarchy())
            for (size_t i = 0; i < o->components_.size(); ++i) wake(*o->components_[i]);
}

void World::sleepTree(GameObject& root) {
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (auto* o : order)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (!c.enableCalled_) continue;
            c.enableCalled_ = false;
            guard(c, "onDisable", [&] { c.onDisable(); });
        }
    killRoutinesOfInactive();
}

void World::activeChanged(GameObject& object, bool wasActive) {
    changed(object.transform_);
    const bool now = object.activeInHierarchy();
    if (now != wasActive) staleActiveLookups(object);
    if (wasActive && !now) sleepTree(object);
    else if (!wasActive && now) wakeTree(object);
}

void World::setComponentEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    changed(c.object_->transform_);
    if (enabled) {
        if (c.object_->activeInHierarchy()) wake(c);
    } else if (c.enableCalled_) {
        c.enableCalled_ = false;
        guard(c, "onDisable", [&] { c.onDisable(); });
    }
}

void World::goLive(GameObject& o) {
    o.liveOrder_ = ++liveOrder_;
    structureChanged();
    for (auto& c : o.components_) joinLookups(*c);
    changed(o.transform_);
}

// A class asked for the first time finds its members in the kinds that are of it: one of each
// kind's members tells. A kind with none yet is tried when one joins it.
World::Lookup& World::newLookup(std::type_index type, bool (*holds)(Component*), void* (*as)(Component*)) const {
    Lookup& l = lookups_[type];
    l.holds = holds;
    l.as = as;
    lookupList_.push_back(&l);
    for (auto& [info, kind] : kinds_) {
        const auto member = std::find_if(kind.members.begin(), kind.members.end(),
                                         [](const Member& m) { return m.component != nullptr; });
        if (member != kind.members.end()) tryLookups(kind, *member->component);
    }
    return l;
}

void World::tryLookups(Kind& kind, Component& c) const {
    for (; kind.tried < lookupList_.size(); ++kind.tried) {
        Lookup* l = lookupList_[kind.tried];
        if (!l->holds(&c)) continue;
        kind.lookups.push_back(l);
        l->kinds.push_back(&kind);
        l->active.fresh = l->all.fresh = false;
    }
}

namespace {
template <class M> void closeMemberGaps(M& members, std::size_t& gaps) {
    std::erase_if(members, [](const auto& m) { return m.component == nullptr; });
    gaps = 0;
}
} // namespace

const std::vector<void*>& World::answer(Lookup& l, bool includeInactive) const {
    Answer& a = includeInactive ? l.all : l.active;
    if (a.fresh) return a.found;
    a.found.clear();
    const auto shows = [includeInactive](const Member& m) {
        const GameObject& o = *m.component->object_;
        return !o.removed_ && (includeInactive || o.activeInHierarchy());
    };
    if (l.kinds.size() == 1) {
        Kind& kind = *l.kinds.front();
        if (kind.gaps) closeMemberGaps(kind.members, kind.gaps);
        for (const Member& m : kind.members)
            if (shows(m)) a.found.push_back(l.as(m.component));
    } else {
        // Several kinds: their members in calling order.
        merging_.clear();
        for (Kind* kind : l.kinds) {
            if (kind->gaps) closeMemberGaps(kind->members, kind->gaps);
            for (const Member& m : kind->members)
                if (shows(m)) merging_.emplace_back(m.order, l.as(m.component));
        }
        std::sort(merging_.begin(), merging_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [order, found] : merging_) a.found.push_back(found);
    }
    a.fresh = true;
    return a.found;
}

void World::joinLookups(Component& c) {
    const CallOrder order = callOrder(c);
    Kind& kind = kinds_[c.type_];
    auto& m = kind.members;
    if (m.empty() || m.back().order < order) {
        m.push_back({&c, order});
    } else {
        auto at = std::lower_bound(m.begin(), m.end(), order, [](const Member& e, CallOrder o) { return e.order < o; });
        if (at != m.end() && at->order == order) return;
        m.insert(at, {&c, order});
    }
    tryLookups(kind, c);
    for (Lookup* l : kind.lookups) l->active.fresh = l->all.fresh = false;
}

void World::leaveLookups(Component& c) {
    auto found = kinds_.find(c.type_);
    if (found == kinds_.end()) return;
    Kind& kind = found->second;
    auto& m = kind.members;
    const CallOrder order = callOrder(c);
    auto at = std::lower_bound(m.begin(), m.end(), order, [](const Member& e, CallOrder o) { return e.order < o; });
    if (at == m.end() || at->component != &c) return;
    at->component = nullptr;
    if (++kind.gaps > kFewMemberGaps && kind.gaps * 4 > m.size()) closeMemberGaps(m, kind.gaps);
    for (Lookup* l : kind.lookups) l->active.fresh = l->all.fresh = false;
}

void World::leaveLookups(GameObject& root) {
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (GameObject* o : order)
        for (auto& c : o->components_) leaveLookups(*c);
}

void World::staleActiveLookups(GameObject& root) {
    if (lookupList_.empty()) return;
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (GameObject* o : order)
        for (auto& c : o->components_) {
            auto found = kinds_.find(c->type_);
            if (found == kinds_.end()) continue;
            for (Lookup* l : found->second.lookups) l->active.fresh = false;
        }
}

std::size_t World::newSystemSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

World::CallOrder World::callOrder(const Component& c) { return {c.object_->liveOrder_, c.order_}; }

// A started component joins the list of each handler its class has, in calling order. Most start
// on objects that just went live, so they go at the end.
void World::listHandlers(Component& c) {
    const Listed entry{&c, callOrder(c)};
    for (HandlerList* list : {&fixedUpdates_, &updates_, &lateUpdates_}) {
        if (!(c.type_->*(list->has))) continue;
        auto& items = list->items;
        if (items.empty() || items.back().order < entry.order) {
            items.push_back(entry);
            continue;
        }
        items.insert(std::upper_bound(items.begin(), items.end(), entry,
                                      [](const Listed& a, const Listed& b) { return a.order < b.order; }),
                     entry);
    }
}

void World::dropDestroyedHandlers() {
    if (!handlersDirty_ || dispatching_) return;
    handlersDirty_ = false;
    for (HandlerList* list : {&fixedUpdates_, &updates_, &lateUpdates_})
        std::erase_if(list->items, [](const Listed& l) { return l.component->destroyed_; });
}

// Only the components that have the handler are called, in the order objects went live and then
// the order each object's components were added; what is disabled, inactive or removed by an
// earlier handler of the same walk is passed over. Components that start during the walk wait for
// the next one, as do objects made during it.
template <class F>
void World::dispatch(HandlerList& list, const char* handler, F&& call) {
    ++dispatching_;
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i].component;
        if (!c->enableCalled_ || c->destroyed_) continue;
        const GameObject* o = c->object_;
        if (o->removed_ || !o->activeInHierarchy()) continue;
        guard(*c, handler, [&] { call(*c); });
    }
    if (--dispatching_ == 0 && !graveyard_.empty()) {
        dropDestroyedHandlers();
        graveyard_.clear();
    }
}

void World::sendTriggerEnter(GameObject& object, Collider& other) {
    for (size_t k = 0; k < object.components_.size(); ++k) {
        auto c = object.components_[k];
        if (!c->awoken_ || c->destroyed_) continue;
        guard(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
    }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls and routines

void World::callMethod(Component& c, const MethodInfo& m, const Json& argument) {
    guard(c, m.name.c_str(), [&] { m.call(c, argument); });
}

void World::invoke(Component& c, const std::string& method, float delay) {
    const MethodInfo* m = c.type().method(method);
    if (!m) {
        Log::write("invoke: " + c.typeName() + " has no listed method \"" + method + "\"");
        return;
    }
    // A delay that is not a number would never fall due and, first in the queue, would hold
    // back every call behind it: it counts as no delay.
    delayed_.push({time_.time + secondsMeant(delay), delayedSeq_++, c.shared_from_this(), m});
}

void World::runDelayedCalls() {
    const long last = delayedSeq_;   // calls scheduled while these run wait for a later frame
    std::vector<DelayedCall> later;
    while (!delayed_.empty() && delayed_.top().due <= time_.time + 1e-9) {
        DelayedCall call = delayed_.top();
        delayed_.pop();
        if (call.seq >= last) {
            later.push_back(std::move(call));
            continue;
        }
        auto c = call.target.lock();
        if (!c || c->destroyed_ || c->object_->removed_) continue;
        callMethod(*c, *call.method);
    }
    for (auto& c : later) delayed_.push(std::move(c));
}

void World::startRoutine(Component& c, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    if (!c.object_->activeInHierarchy() || c.destroyed_) {
        h.destroy();
        return;
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->handle = h;
    slot->owner = c.object_->shared_from_this();
    slot->component = c.shared_from_this();
    resumeRoutine(*slot);
    if (slot->handle) routines_.push_back(std::move(slot));
}

void World::resumeRoutine(RoutineSlot& slot) {
    auto c = slot.component.lock();
    guard(*c, "routine", [&] {
        slot.handle.resume();
        if (auto e = slot.handle.promise().error) {
            slot.handle.promise().error = nullptr;
            std::rethrow_exception(e);
        }
    });
    if (slot.handle.done()) {
        slot.handle.destroy();
        slot.handle = {};
        slot.dead = true;
        return;
    }
    slot.due = time_.time + secondsMeant(slot.handle.promise().waitSeconds);
    slot.issuedFrame = time_.frame;
}

void World::stopRoutines(Component& c) {
    for (auto& r : routines_)
        if (!r->dead && r->component.lock().get() == &c) r->dead = true;
}

void World::killRoutinesOfInactive() {
    for (auto& r : routines_) {
        auto o = r->owner.lock();
        if (!o || o->removed_ || !o->activeInHierarchy()) r->dead = true;
    }
}

void World::runRoutines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineSlot& r = *routines_[i];
        if (r.dead) continue;
        auto o = r.owner.lock();
        auto c = r.component.lock();
        if (!o || !c || o->removed_ || !o->activeInHierarchy() || c->destroyed_) {
            r.dead = true;
            continue;
        }
        if (time_.frame > r.issuedFrame && time_.time + 1e-9 >= r.due) resumeRoutine(r);
    }
    std::erase_if(routines_, [](auto& r) {
        if (!r->dead) return false;
        if (r->handle) r->handle.destroy();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Removal

void World::destroyTree(GameObject& root) {
    if (root.removed_) return;
    if (root.activeInHierarchy()) sleepTree(root);
    std::vector<GameObject*> order;
    depthFirst(root, order);
    for (auto* o : order) {
        if (!o->removed_ && o->attached_) removedUnswept_.push_back(o);
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component& c = *o->components_[k];
            if (c.destroyed_) continue;
            c.destroyed_ = true;
            if (c.awoken_) guard(c, "onDestroy", [&] { c.onDestroy(); });
        }
        o->removed_ = true;
    }
    leaveLookups(root);
    killRoutinesOfInactive();
}

// Only what was removed since the last sweep is looked at: its objects leave their live parents,
// their places in the list are left empty, and they are let go in the order they were made.
void World::sweepRemoved() {
    std::vector<GameObject*> removed = std::move(removedUnswept_);
    removedUnswept_.clear();
    std::sort(removed.begin(), removed.end(), [](const GameObject* a, const GameObject* b) { return a->slot_ < b->slot_; });
    for (GameObject* o : removed)
        if (o->parent() && !o->parent()->removed_) o->transform_.leaveParent();
    std::vector<std::shared_ptr<GameObject>> gone;
    gone.reserve(removed.size());
    for (GameObject* o : removed) gone.push_back(std::move(objects_[o->slot_]));
    objectGaps_ += removed.size();
    if (objectGaps_ > kFewObjectGaps && objectGaps_ * 4 > objects_.size()) closeObjectGaps();
    for (auto& o : gone) o->attached_ = false;
    if (!gone.empty()) {
        handlersDirty_ = true;
        structureChanged();
    }
    dropDestroyedHandlers();
    // A scene loaded from inside a handler sweeps while a handler list is walked: what went
    // stays in memory until the walk is over.
    if (dispatching_) graveyard_.insert(graveyard_.end(), gone.begin(), gone.end());
    gone.clear();   // the last owners: live references to these now read as empty
}

void World::closeObjectGaps() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        objects_[i]->slot_ = kept;
        if (i != kept) objects_[kept] = std::move(objects_[i]);
        ++kept;
    }
    objects_.resize(kept);
    objectGaps_ = 0;
}

void World::removeComponentsPending() {
    auto pending = std::move(pendingComponentRemovals_);
    pendingComponentRemovals_.clear();
    std::vector<std::shared_ptr<Component>> dropped;   // kept until the handler lists let go
    for (auto& w : pending) {
        auto c = w.lock();
        if (!c || c->destroyed_) continue;
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            guard(*c, "onDisable", [&] { c->onDisable(); });
        }
        c->destroyed_ = true;
        if (c->awoken_) guard(*c, "onDestroy", [&] { c->onDestroy(); });
        changed(c->object_->transform_);   // a body gone from its object: its colliders have another
        leaveLookups(*c);
        auto& list = c->object_->components_;
        std::erase(list, c);
        dropped.push_back(std::move(c));
    }
    if (!dropped.empty()) {
        handlersDirty_ = true;
        structureChanged();
    }
    dropDestroyedHandlers();
    if (dispatching_) graveyard_.insert(graveyard_.end(), dropped.begin(), dropped.end());
}

void World::removeObjectsPending() {
    if (pendingRemovals_.empty()) return;
    auto pending = std::move(pendingRemovals_);
    pendingRemovals_.clear();
    for (auto& w : pending)
        if (auto o = w.lock()) destroyTree(*o);
    sweepRemoved();
}

void World::processRemovals() {
    for (auto it = delayedRemovals_.begin(); it != delayedRemovals_.end();) {
        if (it->due <= time_.time + 1e-9) {
            if (auto o = it->object.lock()) remove(*o);
            it = delayedRemovals_.erase(it);
        } else {
            ++it;
        }
    }
    // What goes may take more with it from its onDisable or onDestroy (a partner, a part): that
    // goes at the end of this frame too. The rounds are bounded so that handlers which keep
    // removing each other cannot hold the frame; what is left goes at the end of the next one.
    for (int round = 0; round < kRemovalRounds; ++round) {
        if (pendingRemovals_.empty() && pendingComponentRemovals_.empty()) return;
        removeComponentsPending();
        removeObjectsPending();
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

void World::loadSceneNow(int buildIndex) {
    if (!scenes_) throw DataError("build list", "", "a scene source");
    if (buildIndex < 0 || buildIndex >= scenes_->sceneCount())
        throw DataError("build list", "/" + std::to_string(buildIndex),
                        "a build index from 0 to " + std::to_string(scenes_->sceneCount() - 1));
    const size_t before = detached_.size();
    std::vector<GameObject*> roots;
    try {
        roots = scenes_->build(*this, buildIndex);
    } catch (...) {
        // Throw away whatever the failed build made (templates it loaded stay cached); the
        // current scene stays.
        for (size_t i = before; i < detached_.size(); ++i)
            if (!detached_[i]->isTemplate_) detached_[i]->removed_ = true;
        std::erase_if(detached_, [](auto& o) { return o->removed_; });
        throw;
    }
    // The old scene's teardown handlers may make new objects as it goes; those go with it.
    for (int round = 0; round < kRemovalRounds; ++round) {
        std::vector<GameObject*> old;
        for (auto* r : this->roots())
            if (!r->keptAcrossLoads_) old.push_back(r);
        if (old.empty()) break;
        for (auto* r : old) destroyTree(*r);
    }
    sweepRemoved();
    sceneIndex_ = buildIndex;
    adopt(roots);
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::frame(double realSeconds) {
    if (!(realSeconds > 0)) realSeconds = 0;   // a clock that went back (or NaN) moves nothing
    ++time_.frame;
    for (auto& s : systems_) s->beginFrame(*this);
    const double game = std::min(realSeconds * secondsMeant(timeScale_), secondsMeant(Time::maximumDeltaTime));
    time_.unscaledDeltaTime = static_cast<float>(realSeconds);
    time_.unscaledTime += realSeconds;
    time_.time += game;

    physicsDebt_ += game;
    while (physicsDebt_ + 1e-9 >= Time::fixedDeltaTime) {
        physicsDebt_ -= Time::fixedDeltaTime;
        time_.deltaTime = Time::fixedDeltaTime;
        time_.inPhysicsStep = true;
        runStarts();
        dispatch(fixedUpdates_, "fixedUpdate", [](Component& c) { c.fixedUpdate(); });
        for (auto& s : systems_) s->physicsStep(*this);
        time_.inPhysicsStep = false;
    }

    time_.deltaTime = static_cast<float>(game);
    runStarts();
    dispatch(updates_, "update", [](Component& c) { c.update(); });
    runDelayedCalls();
    runRoutines();
    runStarts();
    dispatch(lateUpdates_, "lateUpdate", [](Component& c) { c.lateUpdate(); });
    for (auto& s : systems_) s->endFrame(*this);
    processRemovals();

    if (pendingScene_ >= 0) {
        const int index = pendingScene_;
        pendingScene_ = -1;
        try {
            loadSceneNow(index);
        } catch (const std::exception& e) {
            Log::write(std::string("scene ") + std::to_string(index) + " refused: " + e.what());
        }
        // What the new scene's creation handlers removed (a second copy of an object that
        // survives loads, say) is gone before anyone draws, plays or runs the scene.
        processRemovals();
    }
}

} // namespace glyph
