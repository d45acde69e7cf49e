// A plain (non-scene) single instance, created on first access through
// SingletonCreator and kept until Dispose. Derive as `class X : public Singleton<X>`
// with a public X(); access is main-thread in practice but still locked per class.
#pragma once
#include <memory>
#include <mutex>
#include <type_traits>

#include "engine/runtime/Log.h"
#include "publisher/sdk/Extend/ISingleton.h"
#include "publisher/sdk/Extend/SingletonCreator.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

namespace Kf::Extend {

template <class T>
class Singleton : public ISingleton {
public:
    /// The instance, created on first access. Throws SingletonError when T has no
    /// public parameterless constructor; errors of T's OnSingletonInit pass through.
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        registerReset();
        if (!mInstance) mInstance = SingletonCreator::CreateSingleton<T>();
        if (!mInstance) {
            eng::log("new Instance()");
            if constexpr (std::is_default_constructible_v<T>)
                mInstance.reset(new T());
            else
                throw SingletonError("cannot create " + FullTypeName<T>() + ": no public parameterless constructor");
        }
        return mInstance.get();
    }

    /// Forgets the instance; the next access creates a new one. Destroys this object.
    virtual void Dispose() { mInstance.reset(); }
    void OnSingletonInit() override {}
    /// Never implemented for plain singletons.
    void init() { throw SingletonError("Singleton.init is not implemented"); }

protected:
    Singleton() = default;

private:
    static void registerReset() {
        if (resetRegistered) return;
        resetRegistered = true;
        addSingletonReset([] { mInstance.reset(); });
    }
    static inline std::unique_ptr<T> mInstance;
    static inline std::recursive_mutex mLock;
    static inline bool resetRegistered = false;
};

}  // namespace Kf::Extend
