/*
 * Calls Java methods by name on objects held through global references, and fetches static fields
 * and new objects by class name. Call() takes the thread's environment from jniEnv(), opens a
 * LocalFrame, has resolve() find the method that fits the arguments, converts them and makes the
 * call. What resolve() finds is kept in methods_ under mu_, so a repeated call can skip the
 * search. A call that cannot be made throws NativeError, whereas an exception from the Java method
 * is logged and cleared and a zero or empty value returned.
 */
#include "host/jvm/JniObject.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "host/jvm/JavaVm.h"

namespace host::jvm {

namespace {

using Kf::NativeArg;
using Kf::NativeError;
using Kf::NativeValue;

// Enough for one call's arguments and lookups; PopLocalFrame frees them all.
constexpr jint kFrame = 32;

// Local references made in its scope end with it, so a result has to be converted, or wrapped in a
// JniObject with its own global reference, before the scope is left. When the push fails the
// constructor throws, so the destructor does not run and pops nothing.
struct LocalFrame {
    JNIEnv* e;
    explicit LocalFrame(JNIEnv* env) : e(env) {
        if (e->PushLocalFrame(kFrame) != 0) {
            takeException(e);
            throw NativeError("JVM: out of memory for local references");
        }
    }
    ~LocalFrame() { e->PopLocalFrame(nullptr); }
};

// FindClass and signatures want slashes: java.util.HashMap becomes java/util/HashMap.
std::string slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

/// Whether the last call threw; the exception is cleared.
bool threw(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

std::string className(JNIEnv* e, jclass cls) {
    jclass classClass = e->FindClass("java/lang/Class");
    jmethodID getName = classClass ? e->GetMethodID(classClass, "getName", "()Ljava/lang/String;") : nullptr;
    auto s = getName ? static_cast<jstring>(e->CallObjectMethod(cls, getName)) : nullptr;
    if (threw(e) || !s) return "?";
    return fromJava(e, s);
}

/// A method's result by the name of its return type; false for the kinds we do not read.
bool resultOf(const std::string& type, JniObject::Result& r) {
    if (type == "void")
        r = JniObject::Result::Void;
    else if (type == "boolean")
        r = JniObject::Result::Bool;
    else if (type == "int")
        r = JniObject::Result::Int;
    else if (type == "java.lang.String")
        r = JniObject::Result::String;
    else if (type == "byte" || type == "short" || type == "long" || type == "char" || type == "float" ||
             type == "double")
        return false;
    else
        r = JniObject::Result::Object;
    return true;
}

// Gives null for an empty pointer as well as for an object of another runtime; resolve() tells
// these two apart with isNull().
const JniObject* asJni(const NativeArg& a) {
    auto* p = std::get_if<Kf::NativeObjectPtr>(&a);
    return p && *p ? dynamic_cast<const JniObject*>(p->get()) : nullptr;
}

bool isNull(const NativeArg& a) {
    auto* p = std::get_if<Kf::NativeObjectPtr>(&a);
    return std::holds_alternative<std::nullptr_t>(a) || (p && !*p);
}

}  // namespace

// A local reference such as obj ends with its frame, hence the global one. Holding the class too
// keeps it loaded, and with it the method ids that resolve() stores.
JniObject::JniObject(JNIEnv* e, jobject obj) {
    LocalFrame f(e);
    ref_ = e->NewGlobalRef(obj);
    jclass cls = e->GetObjectClass(obj);
    class_ = static_cast<jclass>(e->NewGlobalRef(cls));
    className_ = className(e, cls);
}

// May run on a thread the JVM does not know, which jniEnv() then attaches. JvmError must not leave
// a destructor, as that would end the program.
JniObject::~JniObject() {
    if (!runningJvm()) return;
    try {
        JNIEnv* e = jniEnv();
        e->DeleteGlobalRef(ref_);
        e->DeleteGlobalRef(class_);
    } catch (const JvmError&) {
        // A thread that cannot attach any more leaves the two references to the JVM.
    }
}

// An object argument counts with its run-time class: a HashMap passed to a method that declares a
// Map misses the exact signature and is left to the second search. Throws NativeError if nothing
// fits.
JniObject::Method JniObject::resolve(JNIEnv* e, const std::string& name, const std::vector<NativeArg>& args) {
    // The signature the arguments spell; a null fits any class, so it has none.
    std::string sig;
    bool exact = true;
    for (const NativeArg& a : args) {
        if (std::holds_alternative<std::string>(a))
            sig += "Ljava/lang/String;";
        else if (std::holds_alternative<int32_t>(a))
            sig += "I";
        else if (const JniObject* o = asJni(a))
            sig += "L" + slashed(o->className_) + ";";
        else if (isNull(a))
            sig += "?", exact = false;
        else
            throw NativeError("JVM: argument of " + name + " is an object of another runtime");
    }
    // For put with a string and an int the key is put(Ljava/lang/String;I), so each combination of
    // argument kinds is stored on its own.
    std::string key = name + "(" + sig + ")";
    {
        // The lock covers the lookup alone, so the Java calls below run without it. Two threads
        // may then search for the same key, and emplace() keeps the entry that came first.
        std::lock_guard<std::mutex> l(mu_);
        if (auto it = methods_.find(key); it != methods_.end()) return it->second;
    }
    jclass methodClass = e->FindClass("java/lang/reflect/Method");
    jmethodID getModifiers = e->GetMethodID(methodClass, "getModifiers", "()I");
    jmethodID getReturnType = e->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
    // GetMethodID finds private and protected methods as well, so the modifiers are asked through
    // reflection. A null method counts as having none and is refused.
    auto publicResult = [&](jobject reflected, Result& r) {
        jint modifiers = reflected ? e->CallIntMethod(reflected, getModifiers) : 0;
        if (threw(e) || (modifiers & 1) == 0) return false;  // Modifier.PUBLIC
        auto type = static_cast<jclass>(e->CallObjectMethod(reflected, getReturnType));
        if (threw(e) || !type) return false;
        return resultOf(className(e, type), r);
    };
    std::optional<Method> found;
    // By the exact signature first, for each result we read.
    if (exact)
        for (const char* ret : {"V", "Z", "I", "Ljava/lang/String;"}) {
            // The signature includes the result type, so each one is tried in turn. A miss raises
            // NoSuchMethodError, which threw() clears before the next try. The first hit ends the
            // loop even if it is not public, and the second search then follows.
            jmethodID id = e->GetMethodID(class_, name.c_str(), ("(" + sig + ")" + ret).c_str());
            if (threw(e) || !id) continue;
            Result r;
            if (publicResult(e->ToReflectedMethod(class_, id, JNI_FALSE), r)) found = Method{id, r};
            break;
        }
    // Else among the public methods of that name, by what each parameter accepts
    // (HashMap.put takes two Objects; a null fits any class).
    if (!found) {
        jclass classClass = e->FindClass("java/lang/Class");
        jclass stringClass = e->FindClass("java/lang/String");
        jmethodID getMethods = e->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
        jmethodID getName = e->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
        jmethodID getParams = e->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
        jmethodID isPrimitive = e->GetMethodID(classClass, "isPrimitive", "()Z");
        auto all = static_cast<jobjectArray>(e->CallObjectMethod(class_, getMethods));
        // The exception is checked first, because GetArrayLength may not be called while one is
        // pending.
        jsize n = !threw(e) && all ? e->GetArrayLength(all) : 0;
        for (jsize i = 0; i < n && !found; ++i) {
            // Each candidate gets its own frame, so the references of a class with many methods do
            // not pile up. A method id is not a reference, so found outlives the pop.
            if (e->PushLocalFrame(kFrame) != 0) {
                threw(e);
                break;
            }
            jobject m = e->GetObjectArrayElement(all, i);
            auto mName = static_cast<jstring>(e->CallObjectMethod(m, getName));
            bool ok = !threw(e) && fromJava(e, mName) == name;
            auto params = ok ? static_cast<jobjectArray>(e->CallObjectMethod(m, getParams)) : nullptr;
            ok = ok && !threw(e) && params && size_t(e->GetArrayLength(params)) == args.size();
            for (size_t k = 0; ok && k < args.size(); ++k) {
                auto p = static_cast<jclass>(e->GetObjectArrayElement(params, jsize(k)));
                const NativeArg& a = args[k];
                // A string fits a String, CharSequence or Object parameter; an int fits only int,
                // not long or Integer; a null fits whatever is not primitive.
                if (std::holds_alternative<std::string>(a))
                    ok = e->IsAssignableFrom(stringClass, p);
                else if (std::holds_alternative<int32_t>(a))
                    ok = className(e, p) == "int";
                else if (const JniObject* o = asJni(a))
                    ok = e->IsAssignableFrom(o->class_, p);
                else
                    ok = !e->CallBooleanMethod(p, isPrimitive) && !threw(e);
            }
            Result r;
            if (ok && publicResult(m, r)) found = Method{e->FromReflectedMethod(m), r};
            e->PopLocalFrame(nullptr);
        }
    }
    // No exception may stay pending here, as the caller goes on to use JNI.
    if (e->ExceptionCheck()) takeException(e);
    if (!found) {
        std::string kinds;
        for (const NativeArg& a : args) {
            if (!kinds.empty()) kinds += ", ";
            if (std::holds_alternative<std::string>(a))
                kinds += "String";
            else if (std::holds_alternative<int32_t>(a))
                kinds += "int";
            else if (const JniObject* o = asJni(a))
                kinds += o->className_;
            else
                kinds += "null";
        }
        throw NativeError(className_ + " has no public method " + name + "(" + kinds + ")");
    }
    std::lock_guard<std::mutex> l(mu_);
    methods_.emplace(key, *found);
    return *found;
}

NativeValue JniObject::Call(const std::string& method, const std::vector<NativeArg>& args) {
    JNIEnv* e;
    try {
        e = jniEnv();
    } catch (const JvmError& err) {
        throw NativeError(err.what());
    }
    LocalFrame frame(e);
    Method m = resolve(e, method, args);
    std::vector<jvalue> v(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (auto* s = std::get_if<std::string>(&args[i])) {
            v[i].l = toJava(e, *s);
            // A null string means that Java ran out of memory, and that exception has to be
            // cleared before leaving.
            if (!v[i].l) {
                takeException(e);
                throw NativeError("JVM: no memory for an argument of " + method);
            }
        } else if (auto* n = std::get_if<int32_t>(&args[i])) {
            v[i].i = *n;
        } else if (const JniObject* o = asJni(args[i])) {
            v[i].l = o->ref_;
        } else {
            v[i].l = nullptr;
        }
    }
    NativeValue out;
    switch (m.result) {
        case Result::Void:
            e->CallVoidMethodA(ref_, m.id, v.data());
            break;
        case Result::Bool:
            out = e->CallBooleanMethodA(ref_, m.id, v.data()) == JNI_TRUE;
            break;
        case Result::Int:
            out = int32_t(e->CallIntMethodA(ref_, m.id, v.data()));
            break;
        case Result::String: {
            auto s = static_cast<jstring>(e->CallObjectMethodA(ref_, m.id, v.data()));
            // After an exception s holds no usable string, and JNI does not allow reading one
            // while the exception is pending.
            out = e->ExceptionCheck() ? std::string() : fromJava(e, s);
            break;
        }
        case Result::Object:
            // The returned object goes with the frame, and the caller gets the same empty value as
            // for a void method.
            e->CallObjectMethodA(ref_, m.id, v.data());
            break;
    }
    // The value returned after an exception has the type of the method's result, so the caller
    // reads false, 0 or an empty string as from a normal return.
    if (e->ExceptionCheck()) {
        eng::error(className_ + "." + method + " threw " + takeException(e));
        switch (m.result) {
            case Result::Bool:
                return false;
            case Result::Int:
                return int32_t(0);
            case Result::String:
                return std::string();
            default:
                return {};
        }
    }
    return out;
}

Kf::NativeObjectPtr JniRuntime::GetStaticField(const std::string& cls, const std::string& field) {
    JNIEnv* e = jniEnv();
    LocalFrame frame(e);
    jclass c = e->FindClass(slashed(cls).c_str());
    if (!c) {
        eng::error("JVM: no class " + cls + ": " + takeException(e));
        return nullptr;
    }
    // Through reflection, so the field may be of any class.
    jclass classClass = e->FindClass("java/lang/Class");
    jclass fieldClass = e->FindClass("java/lang/reflect/Field");
    jmethodID getField = e->GetMethodID(classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    jmethodID get = e->GetMethodID(fieldClass, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    jobject f = e->CallObjectMethod(c, getField, toJava(e, field));
    // A static field needs no object, hence the null; for an instance field Java throws instead,
    // which ends in the error below. A primitive value comes back boxed, an int as
    // java.lang.Integer.
    jobject value = f && !e->ExceptionCheck() ? e->CallObjectMethod(f, get, nullptr) : nullptr;
    if (e->ExceptionCheck()) {
        eng::error("JVM: no static field " + cls + "." + field + ": " + takeException(e));
        return nullptr;
    }
    // A field that holds null gives null without a log line. Otherwise the JniObject takes its
    // global references before the frame is popped.
    return value ? std::make_shared<JniObject>(e, value) : nullptr;
}

Kf::NativeObjectPtr JniRuntime::NewObject(const std::string& cls) {
    JNIEnv* e = jniEnv();
    LocalFrame frame(e);
    jclass c = e->FindClass(slashed(cls).c_str());
    // Only a constructor without arguments is looked for. Each step runs only if the one before it
    // succeeded, so none is made with an exception pending, and a constructor that throws ends in
    // the same error.
    jmethodID init = c ? e->GetMethodID(c, "<init>", "()V") : nullptr;
    jobject o = init ? e->NewObject(c, init) : nullptr;
    if (!o || e->ExceptionCheck()) {
        eng::error("JVM: cannot make a " + cls + ": " + takeException(e));
        return nullptr;
    }
    return std::make_shared<JniObject>(e, o);
}

}  // namespace host::jvm
