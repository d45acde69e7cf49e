// The scene singleton of a publisher manager: `Kf::Extend::MonoSingleton<T, V>`, with
// T the manager and V the base of its platform implementation. The first access
// finds T in the scene or creates it on a scene object named after the class
// ("ADManager": the native side addresses its callbacks to that name), sets the
// implementation by name and calls the manager's init. Once a manager is destroyed
// its class answers none for good. Main thread only, no lock.
//
// T needs the component boilerplate (ENG_COMPONENT) and SingletonInterface<T>.
#pragma once
#include <memory>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "publisher/sdk/Extend/SingletonInterface.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

namespace Kf::Extend {

template <class T, class V>
class MonoSingleton : public eng::Behaviour {
public:
    /// The manager, created on first access; nullptr once it has been destroyed.
    static T* Instance() {
        registerReset();
        if (newWorld(worldSeen)) {
            mInstance = nullptr;
            applicationIsQuitting = false;
        }
        if (applicationIsQuitting) return nullptr;
        if (!mInstance) {
            auto found = eng::world().findObjectsOfType<T>();
            mInstance = found.empty() ? nullptr : found.front();
            if (found.size() > 1) {
                eng::error("More than 1!");
                return mInstance.get();
            }
            if (!mInstance) {
                std::string name = T::kTypeName;  // the class name, as scene files know it
                eng::log("Instance Name: " + name);
                eng::SceneObject* o = eng::world().find(name);
                if (!o) o = eng::world().createObject(name);
                T* t = o->addComponent<T>();
                mInstance = t;
                t->mTag = withoutManager(name);
                SingletonInterfaceExtend::AssemblyCreate<T, V>(t, t->mTag, t->mInterface);
                t->init();
                o->keepAcrossLoads = true;
            }
        }
        return mInstance.get();
    }

    std::string mTag;
    /// The platform implementation every request is forwarded to.
    std::shared_ptr<V> mInterface;
    static inline bool applicationIsQuitting = false;

    void onDestroy() override {
        newWorld(worldSeen);
        eng::log("OnDestroy~~~~~~~");
        applicationIsQuitting = true;
        mInstance = nullptr;
    }

protected:
    /// The implementation; a manager that came with the scene gets its own on first use.
    V& impl() {
        if (!mInterface) static_cast<T*>(this)->init();
        return *mInterface;
    }
    static inline eng::Ref<T> mInstance;

private:
    static std::string withoutManager(std::string s) {
        const std::string m = "Manager";
        for (size_t p; (p = s.find(m)) != std::string::npos;) s.erase(p, m.size());
        return s;
    }
    static void registerReset() {
        if (resetRegistered) return;
        resetRegistered = true;
        addSingletonReset([] {
            mInstance = nullptr;
            applicationIsQuitting = false;
        });
    }
    static inline bool resetRegistered = false;
    static inline uint64_t worldSeen = 0;
};

}  // namespace Kf::Extend
