// `MonoSingleton<T>`: the single behaviour of class T in the scene, found there or
// created on demand on a scene object "(singleton)" + T's name, kept across scene
// loads. The game's hint toast stands on it: `class HintPanel : public
// MonoSingleton<HintPanel>` with ENG_COMPONENT; a T that overrides awake or onDestroy
// calls this base's hook too. Creation is locked per class, though all access is on
// the main thread.
#pragma once
#include <mutex>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

template <class T>
class MonoSingleton : public eng::Behaviour {
public:
    /// The instance, found or created; nullptr while the application is quitting.
    static T* Instance() {
        registerReset();
        if (Kf::Extend::newWorld(worldSeen)) {
            instance = nullptr;
            bAppQuitting = false;
        }
        if (bAppQuitting) {
            instance = nullptr;
            return nullptr;
        }
        std::lock_guard<std::recursive_mutex> lock(locker);
        if (!instance) {
            auto found = eng::world().findObjectsOfType<T>();
            instance = found.empty() ? nullptr : found.front();
            if (found.size() > 1) {
                eng::error("不应该存在多个单例！");
                return instance.get();
            }
            if (!instance) {
                eng::SceneObject* o = eng::world().createObject("(singleton)" + Kf::Extend::FullTypeName<T>());
                instance = o->addComponent<T>();
                o->keepAcrossLoads = true;
            } else {
                instance->object().keepAcrossLoads = true;
            }
        }
        return instance.get();
    }

    void awake() override {
        if (Kf::Extend::newWorld(worldSeen)) instance = nullptr;
        bAppQuitting = false;
    }
    void onDestroy() override {
        if (Kf::Extend::newWorld(worldSeen)) instance = nullptr;
        bAppQuitting = true;
    }

protected:
    static inline eng::Ref<T> instance;
    static inline std::recursive_mutex locker;
    static inline bool bAppQuitting = false;

private:
    static void registerReset() {
        if (resetRegistered) return;
        resetRegistered = true;
        Kf::Extend::addSingletonReset([] {
            instance = nullptr;
            bAppQuitting = false;
        });
    }
    static inline bool resetRegistered = false;
    static inline uint64_t worldSeen = 0;
};
