// Our own classes by full name ("Kf.ADAndroid"), so that a manager's platform
// implementation can be chosen from a composed name. Only classes registered here
// can be created; nothing outside the program is looked up.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Kf::Extend {

/// A class that can be created by name and whose methods can be called by name.
class PlatformObject {
public:
    virtual ~PlatformObject() = default;
    /// Prepares the object; called by name right after creation.
    virtual void init() {}
    /// Calls the public method `name`; false when the class has no such method.
    virtual bool InvokeMethod(const std::string& name) {
        if (name != "init") return false;
        init();
        return true;
    }
};

using PlatformFactory = std::function<std::shared_ptr<PlatformObject>()>;

class ClassRegistry {
public:
    static void Register(const std::string& fullName, PlatformFactory make);
    template <class T>
    static void Register(const std::string& fullName) {
        Register(fullName, [] { return std::make_shared<T>(); });
    }
    /// A new object of the named class through its parameterless constructor, or
    /// nullptr when no class has that name.
    static std::shared_ptr<PlatformObject> Create(const std::string& fullName);
};

/// The publisher's own implementations ("Kf.ADAndroid", "Kf.ADPc", ...), the
/// registry's starting content.
std::map<std::string, PlatformFactory> builtinPlatformClasses();

}  // namespace Kf::Extend
