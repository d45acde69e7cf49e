// A Java object as the publisher layer sees native objects: public instance methods
// called by name, with strings, 32-bit integers, other Java objects and null as
// arguments, and booleans, strings, integers or nothing as results. The object is
// held as a global reference; every call frees its local references, works on any
// thread (attaching it), and turns a Java exception into an error in the log and
// the default of the method's result.
#pragma once
#include <jni.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "publisher/sdk/NativeRuntime.h"

namespace host::jvm {

class JniObject : public Kf::NativeObject {
public:
    /// Holds `obj` (any reference) globally; the caller keeps its own.
    JniObject(JNIEnv* e, jobject obj);
    ~JniObject() override;
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;

    std::string ClassName() const override { return className_; }
    /// Throws Kf::NativeError when the class has no public method of that name that
    /// takes these arguments.
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override;
    jobject get() const { return ref_; }

    /// What a method gives back; Object results are let go.
    enum class Result { Void, Bool, Int, String, Object };

private:
    struct Method {
        jmethodID id;
        Result result;
    };
    Method resolve(JNIEnv* e, const std::string& name, const std::vector<Kf::NativeArg>& args);

    jobject ref_ = nullptr;
    jclass class_ = nullptr;
    std::string className_;
    std::mutex mu_;
    std::map<std::string, Method> methods_;  // by name and argument signature
};

/// Static fields and constructors of the JVM's classes, by their Java names.
class JniRuntime : public Kf::NativeRuntimeProvider {
public:
    Kf::NativeObjectPtr GetStaticField(const std::string& cls, const std::string& field) override;
    Kf::NativeObjectPtr NewObject(const std::string& cls) override;
};

}  // namespace host::jvm
