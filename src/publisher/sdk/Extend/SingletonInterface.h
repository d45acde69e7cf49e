// What a publisher manager offers its singleton base: `init()`, called once right
// after its platform implementation is set. AssemblyCreate sets that implementation,
// choosing the class by the name "Kf." + tag + "Android".
#pragma once
#include <memory>
#include <string>

#include "engine/runtime/Log.h"
#include "publisher/sdk/Extend/ClassRegistry.h"
#include "publisher/sdk/Extend/SingletonSupport.h"

namespace Kf::Extend {

template <class T>
class SingletonInterface {
public:
    virtual ~SingletonInterface() = default;
    virtual void init() = 0;
};

class SingletonInterfaceExtend {
public:
    /// Creates "Kf." + tag + "Android" into `slot` and calls its init by name. A name
    /// that names no class leaves the slot empty; a class that is not a V throws
    /// SingletonError.
    template <class T, class V>
    static void AssemblyCreate(T* /*manager*/, const std::string& tag, std::shared_ptr<V>& slot) {
        eng::log("AssemblyCreate platform=ANDROID");
        std::string name = "Kf." + tag + "Android";
        std::shared_ptr<PlatformObject> o = ClassRegistry::Create(name);
        if (!o) return;
        auto v = std::dynamic_pointer_cast<V>(o);
        if (!v) throw SingletonError("AssemblyCreate: " + name + " is not a " + FullTypeName<V>());
        slot = v;
        o->InvokeMethod("init");
    }
};

}  // namespace Kf::Extend
