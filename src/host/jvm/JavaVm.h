// The process's one Java virtual machine, for the JVM host and its tests. The JVM
// library is loaded when the first host asks for it, so a game on the in-process
// host never maps it. A process can start one JVM only; it lives until the process
// ends.
#pragma once
#include <jni.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::jvm {

/// The JVM could not be started (library, jar, options); the message says which and why.
class JvmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JvmSettings {
    /// libjvm.so.
    std::string library;
    /// Jars and folders of classes.
    std::vector<std::string> classPath;
    /// Further options, e.g. "-Xcheck:jni".
    std::vector<std::string> options;

    /// The game's own: the library from FW_JVM_LIB, else $JAVA_HOME's, else the one
    /// found at build time; the host jar from FW_HOST_JAR, else next to the program,
    /// else the build tree's; options from FW_JVM_OPTIONS (separated by blanks).
    static JvmSettings fromEnvironment();
};

/// Starts the JVM, or returns the one this process already started. Throws JvmError.
JavaVM* startJvm(const JvmSettings& s);
/// The started JVM, or nullptr.
JavaVM* runningJvm();
/// The calling thread's JNI environment; a thread the JVM does not know is attached
/// now and detached when it ends. Throws JvmError when no JVM runs.
JNIEnv* jniEnv();

/// What the JVM itself prints (warnings of -Xcheck:jni, crashes) goes here from now
/// on; unset, to the standard error.
void setJvmOutput(std::function<void(const std::string&)> sink);

/// Clears a pending Java exception and gives its text ("java.lang.X: message"), or
/// "" when none was pending.
std::string takeException(JNIEnv* e);

/// UTF-8 to a Java string and back (through UTF-16, so any character survives).
jstring toJava(JNIEnv* e, const std::string& utf8);
std::string fromJava(JNIEnv* e, jstring s);

}  // namespace host::jvm
