// The world: every scene object and template, the clock, input, the scheduler of
// routines and delayed calls, and the frame that runs them in a fixed order of
// stages. One world is current at a time (`world()`); game code reaches the engine
// through it. Objects created or destroyed during a stage join or leave at fixed
// points: new behaviours get their start hook in the next first-frame stage, and
// destruction (unless immediate) happens in the destroy stage at the frame's end.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/InputState.h"
#include "engine/math/Color.h"
#include "engine/math/Random.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/NativeMessages.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/VisitList.h"

namespace eng {

class StoredSettings;
class EventSystem;
class AudioSystem;
class TriggerSystem;
class TweenSystem;
class UiSystem;

/// Per-world look of the sky and ambient light, set by the scene and the game.
struct RenderSettings {
    bool nightSky = true;
    Color ambient{0.08f, 0.08f, 0.12f, 1};
    Color clearColor{0.01f, 0.01f, 0.04f, 1};
    float fogDensity = 0.006f;  // per metre past 25 m: how fast far surfaces fade into the horizon
    // Shares of particles emitted, from the quality preset: additive and opaque
    // ones, and alpha ones (smoke), which are drawn denser to cover the same.
    float particleDensity = 1;
    float smokeDensity = 1;
};

/// Named stage of the frame with the time it took, for profiling.
struct StageTiming {
    const char* name;
    double seconds;
};

class World {
public:
    World();
    /// A number no other world of this process had (an address may be reused).
    uint64_t id() const { return id_; }
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects
    /// A new active object at the scene root (or under `parent`, keeping local values).
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
    /// A template object: never updated, drawn or found; only cloned.
    SceneObject* createTemplateObject(const std::string& name, SceneObject* parent = nullptr);
    /// Clones a tree. References inside the tree are remapped to the copy; others kept.
    /// With a parent the copy keeps the source's local pose under it.
    SceneObject* instantiate(const SceneObject& source, SceneObject* parent = nullptr);
    /// Clones a tree at a world pose, without a parent.
    SceneObject* instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation);
    /// Destroys at the end of this frame, or after `delay` scaled seconds.
    void destroy(SceneObject* obj, float delay = 0);
    /// Destroys at once, with its children; hooks run now.
    void destroyImmediate(SceneObject* obj);
    /// Destroys every non-template object not kept across loads.
    void unloadScene();

    SceneObject* resolve(ObjectId id) const;
    /// First active object with this name (a path "a/b" searches from the roots).
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    /// Templates by name (file stem).
    SceneObject* findTemplate(std::string_view name) const;
    void registerTemplate(const std::string& name, SceneObject* root);
    /// Names of all templates, sorted.
    std::vector<std::string> templateNames() const;
    /// Scene roots in creation order (templates excluded).
    std::vector<SceneObject*> roots() const;
    /// Live components of a type (by type name), in creation order.
    std::vector<Component*> componentsOfType(std::string_view typeName) const;
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (auto* c : componentsOfType(T::kTypeName))
            if (c->object().activeInHierarchy()) out.push_back(static_cast<T*>(c));
        return out;
    }
    template <class T>
    T* findObjectOfType() const {
        auto v = findObjectsOfType<T>();
        return v.empty() ? nullptr : v.front();
    }

    /// Loading many objects at once: awake hooks wait until the outermost end.
    void beginBatch() { ++batch_; }
    void endBatch();

    // ---- time, chance, input, settings
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    InputState& input() { return input_; }
    Random& random() { return eng::random(); }
    StoredSettings& settings();
    /// Uses `s` (already loaded) as the stored settings; its values count as saved.
    void setSettings(StoredSettings* s);
    /// Writes the stored settings if they changed since they were set, loaded or last
    /// written here; a failure is logged as a warning. Runs by itself when the window
    /// loses focus; the application calls it when it quits cleanly.
    void saveSettings();
    RenderSettings& renderSettings() { return renderSettings_; }
    EventSystem& events() { return *events_; }
    /// Messages from the native side, delivered in the native message stage.
    NativeMessageQueue& nativeMessages() { return native_; }
    AudioSystem& audio() { return *audio_; }
    /// Running tweens; they advance in the tween stage.
    TweenSystem& tweens() { return *tweens_; }
    /// Canvases, layout and the UI draw list; updated in the UI layout stage.
    UiSystem& ui() { return *ui_; }
    /// Requests the application to end with `code` after this frame.
    void quit(int code = 0) {
        quitRequested_ = true;
        exitCode_ = code;
    }
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    /// "Android", "Linux", ... as the host reports it.
    std::string platform = "Linux";

    // ---- scheduling
    /// Starts a routine owned by `owner`; it runs until its first wait at once.
    void startRoutine(Behaviour* owner, Routine r);
    void stopRoutines(Behaviour* owner);
    /// Calls `fn` after `seconds`, counted in real time when `ignoreTimeScale`.
    void delayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale = true);

    /// Runs one frame of `dt` real seconds through every stage.
    void step(double dt);
    const std::vector<StageTiming>& lastTimings() const { return timings_; }
    /// Stage callbacks the application adds: drawing and sound output.
    std::function<void()> onRender, onAudio;
    /// The "ui layout" stage: where the UI canvas settles its rect transforms and
    /// layout groups, after behaviours and particles have moved things this frame and
    /// before objects queued for destruction go and the frame is drawn.
    std::function<void()> onUiLayout;

    /// Hook used while loading: attaches a component to an object.
    Component* attachComponent(SceneObject& obj, std::unique_ptr<Component> c);

    /// Emitters with something alive (emitting, or particles left): the particle stage
    /// and the renderer visit these only. An emitter joins when played.
    VisitList& liveEmitters() { return liveEmitters_; }
    /// Behaviours the per-frame and late hook stages visit now (for tests and benchmarks).
    size_t updateListSize() const { return updates_.size(); }
    size_t lateUpdateListSize() const { return lates_.size(); }

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Transform;
    struct Slot {
        std::unique_ptr<SceneObject> obj;
        uint32_t gen = 1;
    };
    struct RoutineEntry {
        RefBase owner;
        Routine::Handle h;
    };
    struct DelayedCall {
        double until;
        bool real;
        std::function<void()> fn;
    };
    struct TimedDestroy {
        double until;
        ObjectId id;
    };

    SceneObject* newObject(const std::string& name, SceneObject* parent, bool isTemplate);
    /// Clone, remap and wake; a pose given here replaces the root's local pose.
    SceneObject* cloneWithPose(const SceneObject& source, SceneObject* parent, const Vec3* position, const Quat* rotation);
    void wakeTree(SceneObject& o);
    void wake(SceneObject& o);
    void activationChanged(SceneObject& o, bool wasActive);
    void disableTree(SceneObject& o);
    void endRoutinesOf(ObjectId id);
    void enableTree(SceneObject& o);
    void destroyTree(SceneObject& o);
    void freeTree(SceneObject& o);
    SceneObject* cloneTree(const SceneObject& src, SceneObject* parent, std::unordered_map<uint32_t, SceneObject*>& map,
                           std::vector<std::pair<const Component*, Component*>>& comps);
    void runStarts();
    void runUpdates(bool late);
    void runRoutines();
    void runDelayed();
    void runDestroyQueue();
    void compactTypeLists();
    /// A behaviour was enabled (onEnable is about to run): back on the lists it needs.
    void enabledNow(Behaviour& b);
    void joinHooks(Behaviour& b);
    bool resumeRoutine(RoutineEntry& e);

    // The frame's lists come first: they outlive every object (members go in reverse).
    VisitList starts_, updates_, lates_, liveEmitters_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<ObjectId> roots_;
    std::unordered_map<std::string, ObjectId> templates_;
    std::unordered_map<std::string, std::vector<RefBase>> byType_;
    std::vector<RoutineEntry> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<TimedDestroy> timedDestroy_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> pendingWake_;
    std::vector<StageTiming> timings_;
    uint64_t nextSerial_ = 1;
    bool freed_ = false;  // objects went since the type lists were last compacted
    int batch_ = 0;
    Clock clock_;
    InputState input_;
    StoredSettings* settings_ = nullptr;
    std::unique_ptr<StoredSettings> ownSettings_;
    std::map<std::string, int> savedSettings_;
    RenderSettings renderSettings_;
    std::unique_ptr<EventSystem> events_;
    NativeMessageQueue native_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<TriggerSystem> triggers_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<UiSystem> ui_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    World* previous_ = nullptr;
    uint64_t id_ = 0;
};

/// The current world (the most recently constructed one still alive).
World& world();
bool hasWorld();

}  // namespace eng
