// Creates a plain singleton through its public parameterless constructor and runs
// its OnSingletonInit hook. A class without such a constructor gets none.
#pragma once
#include <memory>
#include <type_traits>

#include "engine/runtime/Log.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

namespace Kf::Extend {

class SingletonCreator {
public:
    /// A new T with its hook run, or nullptr (logged) when T has no public T().
    template <class T>
    static std::unique_ptr<T> CreateSingleton() {
        if constexpr (std::is_default_constructible_v<T>) {
            std::unique_ptr<T> t(new T());
            t->OnSingletonInit();
            return t;
        } else {
            eng::log("Non-Public Constructor() not found! in " + FullTypeName<T>());
            return nullptr;
        }
    }
};

}  // namespace Kf::Extend
