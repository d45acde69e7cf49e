// The native side as the publisher layer sees it: objects of the host's runtime
// whose public methods are called by name with string and 32-bit integer
// arguments, the static fields of its classes, and constructors by class name.
// On a phone this is the Android runtime; on the desktop our host fills it in.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Kf {

class NativeObject;
using NativeObjectPtr = std::shared_ptr<NativeObject>;

/// An argument: a string, a 32-bit integer, another native object, or none.
using NativeArg = std::variant<std::nullptr_t, std::string, int32_t, NativeObjectPtr>;
/// A result: nothing, a boolean, a string or a 32-bit integer.
using NativeValue = std::variant<std::monostate, bool, std::string, int32_t>;

/// A call the native side could not carry out (no such method, wrong arguments).
class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeObject {
public:
    virtual ~NativeObject() = default;
    /// The runtime's class name ("java.util.HashMap").
    virtual std::string ClassName() const = 0;
    /// Calls the public instance method `method`; throws NativeError when there is none.
    virtual NativeValue Call(const std::string& method, const std::vector<NativeArg>& args) = 0;
};

/// A runtime of its own (a JVM) that answers for static fields and constructors in
/// place of the host's table.
class NativeRuntimeProvider {
public:
    virtual ~NativeRuntimeProvider() = default;
    virtual NativeObjectPtr GetStaticField(const std::string& cls, const std::string& field) = 0;
    virtual NativeObjectPtr NewObject(const std::string& cls) = 0;
};

/// Classes of the native runtime: static fields and parameterless constructors.
class NativeRuntime {
public:
    /// The class of the engine's player; its static "currentActivity" is the host activity.
    static constexpr const char* kPlayerClass = "fw.engine.player.Player";

    static void SetStaticField(const std::string& cls, const std::string& field, NativeObjectPtr value);
    /// The field's value, or nullptr when it was never set.
    static NativeObjectPtr GetStaticField(const std::string& cls, const std::string& field);
    static void RegisterClass(const std::string& cls, std::function<NativeObjectPtr()> make);
    /// A new object of the class, or nullptr when the runtime has no such class.
    static NativeObjectPtr NewObject(const std::string& cls);
    /// From now on fields and constructors come from `p` (nullptr: the table again).
    static void Install(std::shared_ptr<NativeRuntimeProvider> p);
    /// Forgets every field, class and provider (a host going away; tests).
    static void Clear();
};

}  // namespace Kf
