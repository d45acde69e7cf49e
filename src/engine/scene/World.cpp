/*
 * Keeps scene objects in generation-checked slots and takes them through awake, enable, start,
 * update, disable and destroy, frame by frame. Hooks may destroy what called them, so the code
 * carries an ObjectId across hook calls and resolves it again afterwards. Enabling a behaviour
 * puts it in the start list; runStarts moves it to the update lists, which step walks in creation
 * order. Destruction runs a tree's hooks first, then hides the tree from resolve, then frees its
 * slots. Routines, delayed calls and timed destruction are measured on the world's clock and
 * served at fixed stages of step.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "engine/audio/AudioSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Triggers.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/runtime/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiSystem.h"

namespace eng {

namespace {
// The current world. Worlds nest like a stack: a constructor saves the previous one and its
// destructor puts that back, so they must be destroyed in reverse order of creation.
World* g_world = nullptr;
constexpr double kTimeEps = 1e-9;  // a wait of 1.5 s at 60 fps must not slip a frame
}  // namespace

World& world() {
    if (!g_world) {
        std::fprintf(stderr, "fatal: no world\n");
        std::abort();
    }
    return *g_world;
}
bool hasWorld() { return g_world != nullptr; }

[[noreturn]] void refAbsentAbort(const char* type) {
    std::fprintf(stderr, "fatal: use of a destroyed or missing %s\n", type);
    std::abort();
}

SceneObject* resolveObject(ObjectId id) { return g_world ? g_world->resolve(id) : nullptr; }
// Two checks in a row: the object id must still be live, then the serial must belong to one of
// that object's components. Without a current world the result is null.
Component* resolveComponent(ObjectId id, uint64_t serial) {
    SceneObject* o = resolveObject(id);
    return o ? o->componentBySerial(serial) : nullptr;
}

namespace detail {
double clockTime(WaitKind k) { return k == WaitKind::Real ? world().clock().unscaledTime : world().clock().time; }
int64_t clockFrame() { return world().clock().frameCount; }
// Turns a float into the double nearest to its shortest decimal form. Widening 0.1f directly gives
// 0.10000000149, which would shift deadlines; printing it as "0.1" and parsing that gives the
// double 0.1.
double decimalSeconds(float seconds) {
#ifdef __EMSCRIPTEN__  // no floating-point charconv there; its strtod knows only the C locale
    return std::strtod(formatFloat(seconds).c_str(), nullptr);
#else
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, seconds).ptr;
    // Stays as the result if the parse should fail.
    double d = seconds;
    std::from_chars(buf, end, d);  // locale-free, unlike strtod
    return d;
#endif
}
}  // namespace detail

World::World()
    : events_(std::make_unique<EventSystem>()),
      audio_(std::make_unique<AudioSystem>(*this)),
      triggers_(std::make_unique<TriggerSystem>()),
      tweens_(std::make_unique<TweenSystem>()),
      ui_(std::make_unique<UiSystem>()) {
    static std::atomic<uint64_t> lastId{0};
    id_ = ++lastId;
    // The subsystems above were built before this point, so while their constructors ran world()
    // still meant the previous world, if there was one.
    previous_ = g_world;
    g_world = this;
    slots_.push_back({});  // index 0 is never used
}

World::~World() {
    // Destroy everything with hooks while this world is still current.
    for (auto& e : routines_)
        if (e.h) e.h.destroy();
    // Routine frames go before the objects, so their locals are destroyed while the objects they
    // may refer to still exist.
    routines_.clear();
    // Scans the slots rather than roots_ because newObject keeps templates out of roots_. Children
    // are skipped here and go with their root. The size is read again on each turn, as hooks may
    // add slots.
    for (size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].obj && !slots_[i].obj->transform_.parent_.valid()) destroyImmediate(slots_[i].obj.get());
    g_world = previous_;
}

void World::setSettings(StoredSettings* s) {
    // The pointer is borrowed, not owned. The values are copied as the baseline that saveSettings
    // compares with; null switches back to the world's own store with an empty baseline.
    settings_ = s;
    savedSettings_ = s ? s->values() : std::map<std::string, int>{};
}

void World::saveSettings() {
    StoredSettings& s = settings();
    // Without a path there is nowhere to write, and unchanged values cost no file access.
    if (s.path().empty() || s.values() == savedSettings_) return;
    std::string err;
    if (!s.save(&err)) {
        warning(err);
        // The baseline stays as it was after a failed save, so the next call sees a difference and
        // tries again.
        return;
    }
    savedSettings_ = s.values();
}

StoredSettings& World::settings() {
    if (settings_) return *settings_;
    // Created on first use, so callers get a store even when none was set. The world owns this
    // one.
    if (!ownSettings_) ownSettings_ = std::make_unique<StoredSettings>();
    return *ownSettings_;
}

// ---------------------------------------------------------------- objects

SceneObject* World::newObject(const std::string& name, SceneObject* parent, bool isTemplate) {
    uint32_t idx;
    if (!free_.empty()) {
        // Reuses the slot freed last. Its generation was raised when it was freed, so the new id
        // differs from ids of the former occupant.
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[idx];
    ObjectId id{idx, s.gen};
    s.obj = std::make_unique<SceneObject>(*this, id, name);
    SceneObject* o = s.obj.get();
    // Being a template is inherited: a child made under a template is one too, whatever the caller
    // asked for.
    o->template_ = isTemplate || (parent && parent->isTemplate());
    if (parent) {
        o->transform_.parent_ = parent->id();
        parent->transform_.children_.push_back(id);
    } else if (!o->template_) {
        // Parentless templates are left out of the roots, which keeps them out of find, tag
        // searches, endBatch and unloadScene.
        roots_.push_back(id);
    }
    return o;
}

SceneObject* World::createObject(const std::string& name, SceneObject* parent) {
    return newObject(name, parent, false);
}

SceneObject* World::createTemplateObject(const std::string& name, SceneObject* parent) {
    return newObject(name, parent, true);
}

SceneObject* World::resolve(ObjectId id) const {
    // An id resolves only while its slot holds the same generation. If slot 5 was freed at
    // generation 1, it now has generation 2 and an id of {5, 1} gives null, even with a new object
    // there. Objects being freed do not resolve either, but those merely running their destroy
    // hooks still do.
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    if (s.gen != id.gen || !s.obj || s.obj->destroying_) return nullptr;
    return s.obj.get();
}

Component* World::attachComponent(SceneObject& o, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = &o;
    // Serials rise by one and are not reused by the world, so they give both identity and creation
    // order for the visit lists.
    raw->serial_ = nextSerial_++;
    o.components_.push_back(std::move(c));
    // Template components stop here: they are not listed by type, handle no triggers and run no
    // hooks.
    if (o.template_) return raw;
    byType_[raw->typeName()].push_back({o.id(), raw->serial_});
    if (auto* h = dynamic_cast<TriggerHandler*>(raw)) triggers_->addHandler(*raw, *h);
    if (raw->isBehaviour()) {
        auto* b = static_cast<Behaviour*>(raw);
        // While batching, or under an inactive object, awake is put off until wake reaches the
        // component.
        if (batch_ == 0 && o.activeInHierarchy()) {
            ObjectId id = o.id();  // awake may destroy the object
            b->awoken_ = true;
            b->awake();
            // The id is checked first because the behaviour is gone if awake destroyed its object.
            // awake may also have disabled it, or already caused onEnable through setEnabled,
            // which must not run twice.
            if (resolve(id) && b->enabled_ && !b->enabledCalled_ && o.activeInHierarchy()) {
                b->enabledCalled_ = true;
                // Comes before onEnable since enabledNow clears sleeping_. The other way round, a
                // setSleeping(true) made inside onEnable would be lost.
                enabledNow(*b);
                b->onEnable();
            }
        }
    }
    return raw;
}

Component* SceneObject::attach(std::unique_ptr<Component> c) { return world_->attachComponent(*this, std::move(c)); }

void World::wake(SceneObject& o) {
    // Awake and onEnable per component, as long as the object stays alive and active.
    ObjectId id = o.id();
    // Indexed, with the size read on each turn, because hooks may attach components. One attached
    // outside a batch has already been woken by attachComponent, and its flags make this loop pass
    // over it.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (!b->awoken_) {
            // Set before the call, so that a hook leading back into wake does not run awake a
            // second time.
            b->awoken_ = true;
            b->awake();
        }
        // If awake switched the object off, the remaining components wait for the next activation.
        if (!resolve(id) || !o.activeInHierarchy()) return;
        if (b->enabled_ && !b->enabledCalled_) {
            b->enabledCalled_ = true;
            enabledNow(*b);
            b->onEnable();
        }
        if (!resolve(id)) return;
    }
}

void World::wakeTree(SceneObject& o) {
    if (o.template_ || !o.activeInHierarchy()) return;
    ObjectId id = o.id();
    wake(o);
    if (!resolve(id)) return;
    // A copy of ids, since hooks may add, move or destroy children during the loop. A parent is
    // woken before its children, and an inactive child ends the descent into its branch.
    std::vector<ObjectId> kids = o.transform_.children_;
    for (ObjectId k : kids)
        if (SceneObject* c = resolve(k)) wakeTree(*c);
}

void World::endBatch() {
    // Batches nest, and only the outermost end wakes anything.
    if (--batch_ > 0) return;
    // Brings an unmatched call, which would go below zero, back to zero.
    batch_ = 0;
    // Wake everything attached while batching, roots first, in creation order.
    std::vector<ObjectId> roots = roots_;
    for (ObjectId r : roots)
        if (SceneObject* o = resolve(r)) wakeTree(*o);
}

bool SceneObject::activeInHierarchy() const {
    const SceneObject* o = this;
    while (o) {
        if (!o->active_) return false;
        // A parent that no longer resolves ends the climb as if this were a root.
        o = o->transform_.parent_.valid() ? world_->resolve(o->transform_.parent_) : nullptr;
    }
    return true;
}

void SceneObject::setActive(bool a) {
    if (a == active_) return;
    // Must be read before the flag changes, as activationChanged compares the state before and
    // after.
    bool was = activeInHierarchy();
    active_ = a;
    world_->activationChanged(*this, was);
}

void World::activationChanged(SceneObject& o, bool wasActive) {
    if (o.template_) return;
    bool now = o.activeInHierarchy();
    // An object's own flag may change without effect. Under an inactive parent, setActive(true)
    // gives false before and false after, so no hook runs until the parent is activated.
    if (now == wasActive) return;
    if (now) {
        // During a batch nothing is woken here; endBatch walks all the roots and reaches this
        // object then.
        if (batch_ == 0) wakeTree(o);
    } else {
        disableTree(o);
    }
}

void World::endRoutinesOf(ObjectId id) {
    for (auto& e : routines_)
        if (e.h && e.owner.object == id) {
            e.h.destroy();
            // The entry is emptied, not erased, because runRoutines may be going through the list
            // by index. It drops empty entries at the end of its pass.
            e.h = {};
        }
}

void World::disableTree(SceneObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(c);
        // enabledCalled_ pairs the hooks: onDisable runs only after a matching onEnable. The
        // behaviour is not taken off the visit lists here; a walk that finds it inactive drops it.
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->onDisable();
            if (!resolve(id)) return;
        }
    }
    endRoutinesOf(id);  // routines end when their object goes inactive
    std::vector<ObjectId> kids = o.transform_.children_;
    for (ObjectId k : kids)
        if (SceneObject* c = resolve(k)) disableTree(*c);
}

void Behaviour::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    SceneObject& o = object();
    // Before awake only the flag is stored. attachComponent or wake reads it later and decides on
    // onEnable.
    if (o.isTemplate() || !awoken_) return;
    if (e && o.activeInHierarchy() && !enabledCalled_) {
        enabledCalled_ = true;
        o.world().enabledNow(*this);
        onEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && object().activeInHierarchy(); }

void Behaviour::setSleeping(bool s) {
    if (s == sleeping_) return;
    sleeping_ = s;
    if (s) {
        // The start list is left alone, so a behaviour put to sleep before its first frame still
        // gets start, and runStarts then does not join it to the update lists.
        updateSlot_.leave();
        lateSlot_.leave();
    } else if (started_ && enabled_) {  // started: attached, and not a template
        object().world().joinHooks(*this);
    }
}

void Behaviour::update() {
    // The base body is how a behaviour without an update hook is found out: its first call sets
    // the flag, and joinHooks does not list it again. An override that calls this body therefore
    // gets no further updates.
    noUpdate_ = true;
    updateSlot_.leave();
}

void Behaviour::lateUpdate() {
    // Works as in update, for the late list.
    noLateUpdate_ = true;
    lateSlot_.leave();
}

void World::enabledNow(Behaviour& b) {
    b.sleeping_ = false;  // enabling wakes
    // A behaviour not yet started waits in the start list and reaches the update lists through
    // runStarts. Joining twice does no harm, as join ignores a slot already in a list.
    if (!b.started_)
        starts_.join(b, b.startSlot_);
    else if (!b.sleeping_)
        joinHooks(b);
}

void World::joinHooks(Behaviour& b) {
    // Joining during a walk can still give a call in the same frame, if this behaviour was created
    // later than the one being visited.
    if (!b.noUpdate_) updates_.join(b, b.updateSlot_);
    if (!b.noLateUpdate_) lates_.join(b, b.lateSlot_);
}

std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    for (ObjectId r : roots_)
        if (SceneObject* o = resolve(r)) out.push_back(o);
    return out;
}

namespace {
SceneObject* findIn(const World& w, SceneObject* o, std::string_view name) {
    // Depth first, parent before children. The whole path up must be active for a match, so a
    // hidden object of that name does not end the search.
    if (o->name == name && o->activeInHierarchy()) return o;
    for (int i = 0; i < o->transform().childCount(); ++i)
        if (SceneObject* f = findIn(w, &o->transform().getChild(i)->object(), name)) return f;
    return nullptr;
}
void collectAll(SceneObject* o, std::vector<SceneObject*>& out) {
    out.push_back(o);
    for (int i = 0; i < o->transform().childCount(); ++i) collectAll(&o->transform().getChild(i)->object(), out);
}
}  // namespace

SceneObject* World::find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        auto slash = name.find('/');
        // In "Level/Door/Handle" the head "Level" must be the name of an active root, and
        // "Door/Handle" is looked up below it. If that fails, the search goes on with the next
        // root of the same name.
        std::string_view head = name.substr(0, slash);
        for (SceneObject* r : roots())
            if (r->name == head && r->activeInHierarchy()) {
                Transform* t = r->transform().find(std::string(name.substr(slash + 1)));
                if (t && t->object().activeInHierarchy()) return &t->object();
            }
        return nullptr;
    }
    for (SceneObject* r : roots())
        if (SceneObject* f = findIn(*this, r, name)) return f;
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    // Collects all matches to return the first, so it costs as much as findAllWithTag: a visit to
    // every object under the roots.
    auto v = findAllWithTag(tag);
    return v.empty() ? nullptr : v.front();
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> all, out;
    for (SceneObject* r : roots()) collectAll(r, all);
    for (SceneObject* o : all)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
    return out;
}

SceneObject* World::findTemplate(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? nullptr : resolve(it->second);
}

// Registering a name again replaces its former entry. Only the id is kept, so a template destroyed
// later is found as null.
void World::registerTemplate(const std::string& name, SceneObject* root) { templates_[name] = root->id(); }

std::vector<std::string> World::templateNames() const {
    std::vector<std::string> out;
    for (auto& [name, id] : templates_)
        if (resolve(id)) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Component*> World::componentsOfType(std::string_view typeName) const {
    std::vector<Component*> out;
    // Looks up the exact type name, so components of derived types are not found under their base.
    // Results come in the order of attachment.
    auto it = byType_.find(std::string(typeName));
    if (it == byType_.end()) return out;
    for (const RefBase& r : it->second)
        if (Component* c = resolveComponent(r.object, r.component)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- clone

namespace {
/// Points references that lead into the source tree at the matching copy.
class RemapVisitor : public NullFieldVisitor {
public:
    // Both maps are held by reference and must outlive the visitor.
    RemapVisitor(const std::unordered_map<uint32_t, SceneObject*>& objs,
                 const std::unordered_map<uint64_t, uint64_t>& serials)
        : objs_(objs), serials_(serials) {}
    void visitRef(const char*, RefBase& r, RefKind, bool) override {
        auto it = objs_.find(r.object.index);
        if (it == objs_.end() || !it->second || !r.object.valid()) return;
        // The map is keyed by slot index alone. An old reference whose slot was since reused by a
        // source object would match it by index; its generation fails here and it is left as it
        // is.
        if (resolveObject(r.object) == nullptr) return;
        r.object = it->second->id();
        if (r.component) {
            auto s = serials_.find(r.component);
            // A component that was not copied has no counterpart, so the serial becomes 0 rather
            // than still naming the source's component.
            r.component = s == serials_.end() ? 0 : s->second;
        }
    }

private:
    const std::unordered_map<uint32_t, SceneObject*>& objs_;
    const std::unordered_map<uint64_t, uint64_t>& serials_;
};

/// Keys for every object of the source tree, fixed before copying, so that a copy
/// placed inside its own source is not copied again.
void markSource(const SceneObject& o, std::unordered_map<uint32_t, SceneObject*>& map) {
    map[o.id().index] = nullptr;
    for (int i = 0; i < o.transform().childCount(); ++i)
        if (Transform* c = o.transform().getChild(i)) markSource(c->object(), map);
}
}  // namespace

SceneObject* World::cloneTree(const SceneObject& src, SceneObject* parent,
                              std::unordered_map<uint32_t, SceneObject*>& map,
                              std::vector<std::pair<const Component*, Component*>>& comps) {
    std::vector<ObjectId> kids = src.transform_.children_;  // the copy may join them
    SceneObject* o = newObject(src.name, parent, false);
    o->tag = src.tag;
    // Written directly, as setActive would set off activation hooks before the copy is complete.
    o->active_ = src.active_;
    o->transform_.localPos_ = src.transform_.localPos_;
    o->transform_.localRot_ = src.transform_.localRot_;
    o->transform_.localScale_ = src.transform_.localScale_;
    map[src.id().index] = o;
    for (auto& c : src.components_) {
        auto copy = c->cloneComponent();
        // The field is set directly because setEnabled asks for the owning object, which the copy
        // does not have until attachComponent.
        if (c->isBehaviour()) static_cast<Behaviour*>(copy.get())->enabled_ = static_cast<Behaviour*>(c.get())->enabled_;
        Component* raw = attachComponent(*o, std::move(copy));
        comps.push_back({c.get(), raw});
    }
    // Say A holds B and the copy A1 is placed under B. By the time B is copied its children
    // include A1, whose index is not a key in the map, so the recursion ends instead of copying
    // the copy.
    for (ObjectId k : kids)
        if (SceneObject* child = resolve(k); child && map.count(k.index)) cloneTree(*child, o, map, comps);
    return o;
}

SceneObject* World::cloneWithPose(const SceneObject& source, SceneObject* parent, const Vec3* position,
                                  const Quat* rotation) {
    // Batching holds back awake until the whole tree is copied, posed and its references remapped;
    // otherwise a hook would see fields still pointing into the source.
    beginBatch();
    std::unordered_map<uint32_t, SceneObject*> map;
    std::vector<std::pair<const Component*, Component*>> comps;
    markSource(source, map);
    SceneObject* root = cloneTree(source, parent, map, comps);
    if (position) root->transform_.localPos_ = *position;
    if (rotation) root->transform_.localRot_ = rotation->normalized();
    std::unordered_map<uint64_t, uint64_t> serials;
    for (auto& [from, to] : comps) serials[from->serial()] = to->serial();
    RemapVisitor remap(map, serials);
    // A separate pass after all copies exist, since a field may refer to an object or component
    // copied later than its own.
    for (auto& [from, to] : comps) to->visitFields(remap);
    ObjectId id = root->id();
    // Lowers the count by hand instead of calling endBatch, because only the new tree needs
    // waking. Inside an outer batch the copy is returned before its awake has run.
    --batch_;
    if (batch_ == 0) wakeTree(*root);
    // Resolved again, so the caller gets null if a hook destroyed the copy while waking.
    return resolve(id);
}

SceneObject* World::instantiate(const SceneObject& source, SceneObject* parent) {
    return cloneWithPose(source, parent, nullptr, nullptr);
}

SceneObject* World::instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation) {
    // The pose is written as local values; with no parent, these are also the world pose.
    return cloneWithPose(source, nullptr, &position, &rotation);
}

// ---------------------------------------------------------------- destroy

void World::destroy(SceneObject* obj, float delay) {
    if (!obj || obj->destroying_) return;
    // The delay runs on scaled time. Zero or less queues the object for the next destroy stage,
    // and until then it still resolves. Queuing it twice is harmless, as the second id no longer
    // resolves.
    if (delay > 0)
        timedDestroy_.push_back({clock_.time + detail::decimalSeconds(delay), obj->id()});
    else
        destroyQueue_.push_back(obj->id());
}

void World::destroyTree(SceneObject& o) {
    // Hooks first, while every object of the tree still resolves; once per object, and
    // no further once a hook has destroyed the object (say, through its parent).
    if (o.dying_) return;
    o.dying_ = true;
    ObjectId id = o.id();
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->onDisable();
            if (!resolve(id)) return;
        }
        // An object that was never woken gets no onDestroy. For others onDisable comes first, and
        // a parent's hooks run before its children's.
        if (b->awoken_) {
            b->onDestroy();
            if (!resolve(id)) return;
        }
    }
    std::vector<ObjectId> kids = o.transform_.children_;
    for (ObjectId k : kids)
        if (SceneObject* c = resolve(k)) destroyTree(*c);
}

void World::freeTree(SceneObject& o) {
    std::vector<ObjectId> kids = o.transform_.children_;
    for (ObjectId k : kids) {
        // Looks into the slots directly because resolve already returns null for these objects,
        // which are marked as being destroyed.
        if (k.index < slots_.size() && slots_[k.index].gen == k.gen && slots_[k.index].obj) freeTree(*slots_[k.index].obj);
    }
    endRoutinesOf(o.id());
    freed_ = true;  // its components leave the frame's lists as they go
    Slot& s = slots_[o.id().index];
    uint32_t idx = o.id().index;
    // Raising the generation makes all earlier ids of this slot stale. When the counter wraps it
    // goes to 1, skipping 0.
    s.gen = s.gen + 1 == 0 ? 1 : s.gen + 1;
    // Moved out so that the slot is empty and renumbered before the object's destructor runs, at
    // the end of this function. The object passed in must not be used after that.
    std::unique_ptr<SceneObject> dead = std::move(s.obj);
    free_.push_back(idx);
}

void World::destroyImmediate(SceneObject* obj) {
    // The dying_ test stops a hook from destroying its own object again while its destroy hooks
    // are running.
    if (!obj || obj->destroying_ || obj->dying_) return;
    ObjectId id = obj->id();
    destroyTree(*obj);
    // A hook may have destroyed the object through its parent, in which case nothing is left to
    // do.
    obj = resolve(id);
    if (!obj) return;
    // From here on nothing of the tree resolves.
    std::vector<SceneObject*> all;
    // Gathered after the hooks, so children they added to the tree are freed with it.
    collectAll(obj, all);
    for (SceneObject* o : all) o->destroying_ = true;
    if (SceneObject* p = obj->transform_.parent_.valid() ? resolve(obj->transform_.parent_) : nullptr) {
        auto& ch = p->transform_.children_;
        ch.erase(std::remove(ch.begin(), ch.end(), id), ch.end());
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), id), roots_.end());
    }
    for (auto it = templates_.begin(); it != templates_.end();)
        it = it->second == id ? templates_.erase(it) : std::next(it);
    freeTree(*obj);
}

void World::unloadScene() {
    // Takes roots marked keepAcrossLoads out of the unload, together with everything under them.
    for (SceneObject* r : roots())
        if (!r->keepAcrossLoads) destroyImmediate(r);
}

// ---------------------------------------------------------------- scheduling

void World::startRoutine(Behaviour* owner, Routine r) {
    // The world takes over the handle here and must destroy it.
    Routine::Handle h = r.release();
    if (!h) return;
    RoutineEntry e{{owner->object().id(), owner->serial()}, h};
    // Runs the routine at once, up to its first wait, within the caller's call. One that finishes
    // without waiting is not stored.
    if (!resumeRoutine(e)) return;
    routines_.push_back(e);
}

void World::stopRoutines(Behaviour* owner) {
    for (auto& e : routines_)
        if (e.h && e.owner.component == owner->serial()) {
            e.h.destroy();
            e.h = {};
        }
}

bool World::resumeRoutine(RoutineEntry& e) {
    // Cleared first, so a suspension that sets no kind of wait counts as due on the next pass.
    e.h.promise().kind = WaitKind::None;
    e.h.resume();
    if (e.h && e.h.done()) {
        e.h.destroy();
        e.h = {};
        return false;
    }
    return e.h != nullptr;
}

void World::runRoutines() {
    // Routines started during the pass are appended beyond n and first looked at in the next one.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry e = routines_[i];
        if (!e.h) continue;
        Component* owner = resolveComponent(e.owner.object, e.owner.component);
        // Only the object's activity counts: disabling the behaviour does not end its routines.
        if (!owner || !owner->object().activeInHierarchy()) {
            routines_[i].h.destroy();
            routines_[i].h = {};
            continue;
        }
        auto& p = e.h.promise();
        if (p.suspendFrame >= clock_.frameCount) continue;  // waited in this very frame
        bool due = false;
        switch (p.kind) {
            case WaitKind::None:
            case WaitKind::Frame: due = true; break;
            case WaitKind::Scaled: due = clock_.time + kTimeEps >= p.until; break;
            case WaitKind::Real: due = clock_.unscaledTime + kTimeEps >= p.until; break;
        }
        if (!due) continue;
        // Emptying the entry also hides the running routine from endRoutinesOf and stopRoutines,
        // which would otherwise destroy the frame being executed.
        routines_[i].h = {};  // the routine may start others and grow the list
        if (resumeRoutine(e)) routines_[i].h = e.h;
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.h; }),
                    routines_.end());
}

void World::delayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale) {
    double base = ignoreTimeScale ? clock_.unscaledTime : clock_.time;
    // The choice of clock is stored with the deadline, so that runDelayed compares both on the
    // same one.
    delayed_.push_back({base + detail::decimalSeconds(seconds), ignoreTimeScale, std::move(fn)});
}

void World::runDelayed() {
    size_t n = delayed_.size();
    std::vector<std::function<void()>> due;
    for (size_t i = 0; i < n; ++i) {
        auto& d = delayed_[i];
        double now = d.real ? clock_.unscaledTime : clock_.time;
        if (d.fn && now + kTimeEps >= d.until) {
            // Due calls are moved out and the list is tidied before any of them runs, since a call
            // may add others and reallocate the list. They run in the order they were added: of
            // 0.5 s and then 0.2 s due in the same frame, the 0.5 s call goes first.
            due.push_back(std::move(d.fn));
            d.fn = nullptr;
        }
    }
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return !d.fn; }),
                   delayed_.end());
    for (auto& f : due) f();
}

void World::runDestroyQueue() {
    for (auto& t : timedDestroy_)
        if (t.id.valid() && clock_.time + kTimeEps >= t.until) {
            destroyQueue_.push_back(t.id);
            // An empty id marks the entry as handed over, for the removal below.
            t.id = {};
        }
    timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(), [](const TimedDestroy& t) { return !t.id.valid(); }),
                        timedDestroy_.end());
    // Hooks may queue more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<ObjectId> q;
        // Swapped out so that destroy calls made by hooks fill a fresh queue and do not disturb
        // the loop over this one.
        q.swap(destroyQueue_);
        for (ObjectId id : q)
            if (SceneObject* o = resolve(id)) destroyImmediate(o);
    }
}

// ---------------------------------------------------------------- the frame

void World::compactTypeLists() {
    // The lists are scanned only after something was freed. Until then componentsOfType skips
    // stale entries itself.
    if (!freed_) return;
    freed_ = false;
    for (auto& [name, list] : byType_)
        list.erase(std::remove_if(list.begin(), list.end(), [](const RefBase& r) { return !resolveObject(r.object); }),
                   list.end());
}

// The hook stages walk only their lists, in creation order, as a walk over every
// behaviour would: what has nothing to do costs nothing. A member found disabled,
// inactive or gone leaves; it joins again when it is enabled.
void World::runStarts() {
    starts_.walk(
        [&](Component& c) {
            auto& b = static_cast<Behaviour&>(c);
            // The id check comes before activity because a destroyed object may still be in the
            // list until it is freed.
            if (b.started_ || !b.awoken_ || !b.enabled_ || !resolve(b.object().id()) ||
                !b.object().activeInHierarchy()) {
                b.startSlot_.leave();
                return;
            }
            // The flag and the lists are settled before start, which may put the behaviour to
            // sleep or destroy it; b is not touched afterwards.
            b.started_ = true;
            b.startSlot_.leave();
            if (!b.sleeping_) joinHooks(b);
            b.start();
        },
        nextSerial_);
}

void World::runUpdates(bool late) {
    VisitList& list = late ? lates_ : updates_;
    // nextSerial_ is read as the walk begins and serves as the upper limit. If it is 41, a
    // behaviour created by a hook gets serial 41 or more and waits for the next frame.
    list.walk(
        [&](Component& c) {
            auto& b = static_cast<Behaviour&>(c);
            if (!b.started_ || !b.enabled_ || !resolve(b.object().id()) || !b.object().activeInHierarchy()) {
                (late ? b.lateSlot_ : b.updateSlot_).leave();
                return;
            }
            if (late)
                b.lateUpdate();
            else
                b.update();
        },
        nextSerial_);
}

void World::step(double dt) {
    using C = std::chrono::steady_clock;
    timings_.clear();
    auto stage = [this](const char* name, auto&& fn) {
        auto t0 = C::now();
        fn();
        timings_.push_back({name, std::chrono::duration<double>(C::now() - t0).count()});
    };
    // Advanced once, before any stage, so all hooks of a frame see the same time.
    clock_.advance(dt);
    stage("input", [&] {
        // A phone may end a backgrounded app without warning: keep what the player did.
        if (input_.focusLost()) saveSettings();
        events_->process(*this);
    });
    stage("native messages", [&] { native_.deliver(*this); });
    // Starts come before updates, so a behaviour started here gets its first update in the same
    // frame.
    stage("first-frame hooks", [&] { runStarts(); });
    stage("per-frame hooks", [&] { runUpdates(false); });
    stage("routines", [&] { runRoutines(); });
    stage("late hooks", [&] { runUpdates(true); });
    stage("delayed calls", [&] { runDelayed(); });
    // Tweens get both the scaled and the raw step. The scale is read at this point, so a change
    // made by a hook earlier in the frame already counts.
    stage("tweens", [&] { tweens_->step(dt * clock_.timeScale, dt); });
    stage("trigger overlaps", [&] { triggers_->step(*this); });
    stage("particles", [&] { ParticleSystem::simulateAll(*this, clock_.deltaTime); });
    stage("ui layout", [&] {
        ui_->update(*this);
        if (onUiLayout) onUiLayout();
    });
    // Placed after the hooks and before render, so what was queued for destruction this frame is
    // gone before onRender runs.
    stage("destroy queue", [&] {
        runDestroyQueue();
        compactTypeLists();
    });
    stage("render", [&] {
        if (onRender) onRender();
    });
    stage("audio", [&] {
        // what the hooks started this frame is heard from its first sample, then time moves on
        if (onAudio) onAudio();
        // Takes the unscaled step, so slowing or stopping game time does not hold back playback.
        audio_->advance(*this, clock_.unscaledDeltaTime);
    });
}

}  // namespace eng
