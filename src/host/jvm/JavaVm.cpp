/*
 * Starts the process's Java virtual machine and gives native threads what they need to talk to it.
 * fromEnvironment picks the library, jar and options; startJvm loads and starts the machine with
 * them and stores it in gVm, from which jniEnv gets the calling thread's environment. The first
 * successful start wins, and the settings of later calls are ignored. toJava, fromJava and
 * takeException carry strings and errors across and need the environment of the calling thread.
 */
#include "host/jvm/JavaVm.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace host::jvm {

namespace {

std::mutex gStartMu;
JavaVM* gVm = nullptr;
std::mutex gOutMu;
std::function<void(const std::string&)> gOut;

// The JVM calls this in place of vfprintf, possibly from threads of its own, hence the lock. A
// message is cut to 2047 bytes. The sink runs with gOutMu held, so it must not call setJvmOutput.
jint JNICALL jvmPrint(FILE* fp, const char* format, va_list args) {
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> l(gOutMu);
    if (gOut) {
        gOut(buf);
    } else {
        std::fputs(buf, fp ? fp : stderr);
    }
    return n;
}

// Threads we attached go again when they end, so the JVM never keeps a dead one.
struct Detach {
    // Set by jniEnv() only after it attached the thread itself, so a thread the JVM already knew
    // is left as it was.
    bool attached = false;
    ~Detach() {
        if (attached && gVm) gVm->DetachCurrentThread();
    }
};
thread_local Detach tDetach;

std::string exeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

bool isFile(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

}  // namespace

// An empty variable counts as unset. JAVA_HOME is used only if libjvm.so is found under it, while
// FW_JVM_LIB and FW_HOST_JAR are taken unchecked, so a wrong path there fails in startJvm, which
// names it in the message.
JvmSettings JvmSettings::fromEnvironment() {
    JvmSettings s;
    const char* lib = std::getenv("FW_JVM_LIB");
    const char* home = std::getenv("JAVA_HOME");
    if (lib && *lib) {
        s.library = lib;
    } else if (home && *home && isFile(std::string(home) + "/lib/server/libjvm.so")) {
        s.library = std::string(home) + "/lib/server/libjvm.so";
    } else {
        s.library = FW_JVM_LIBRARY;
    }
    const char* jar = std::getenv("FW_HOST_JAR");
    std::string besideExe = exeDir() + "/" FW_HOST_JAR_NAME;
    if (jar && *jar)
        s.classPath.push_back(jar);
    else if (isFile(besideExe))
        s.classPath.push_back(besideExe);
    else
        s.classPath.push_back(FW_HOST_JAR_BUILT);
    if (const char* opts = std::getenv("FW_JVM_OPTIONS")) {
        std::istringstream in(opts);
        // Splits at blanks without regard to quotes, so an option cannot itself contain a blank.
        for (std::string o; in >> o;) s.options.push_back(o);
    }
    return s;
}

// The lock is held throughout, so when two threads start at once the second waits and gets the
// same machine. After a throw gVm is still null.
JavaVM* startJvm(const JvmSettings& s) {
    std::lock_guard<std::mutex> l(gStartMu);
    if (gVm) return gVm;
    // The JVM itself accepts a class path entry that does not exist, and the gap would only show
    // later as a class not found.
    for (const std::string& p : s.classPath)
        if (!std::filesystem::exists(p))
            throw JvmError("the host's Java classes are missing: " + p +
                           " (build the jar, or set FW_HOST_JAR to where it is)");
    void* lib = dlopen(s.library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib)
        throw JvmError("cannot load the JVM library " + s.library + ": " + dlerror() +
                       " (install openjdk-17-jdk-headless, or set JAVA_HOME or FW_JVM_LIB)");
    using Create = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) throw JvmError(s.library + " has no JNI_CreateJavaVM; is it a JVM?");

    std::string cp = "-Djava.class.path=";
    for (size_t i = 0; i < s.classPath.size(); ++i) cp += (i ? ":" : "") + s.classPath[i];
    // -Xrs: the game keeps its own signals (Ctrl+C, SIGTERM); headless AWT: no display is wanted.
    std::vector<std::string> texts = {cp, "-Xrs", "-Djava.awt.headless=true"};
    texts.insert(texts.end(), s.options.begin(), s.options.end());
    std::vector<JavaVMOption> opts;
    // The options point into the strings of texts, so texts must not change from here until
    // create() returns.
    for (std::string& t : texts) opts.push_back({t.data(), nullptr});
    opts.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrint)});
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = jint(opts.size());
    args.options = opts.data();
    // An unknown option makes the start fail, so a typing error in FW_JVM_OPTIONS is reported and
    // not ignored.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // Success leaves the calling thread attached, which is why jniEnv() finds an environment there
    // without attaching it.
    jint r = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (r != JNI_OK)
        throw JvmError("the JVM did not start (JNI_CreateJavaVM gave " + std::to_string(r) + ") with " + s.library +
                       "; its options: " + [&] {
                           std::string all;
                           for (auto& t : texts) all += " " + t;
                           return all;
                       }());
    gVm = vm;
    return gVm;
}

JavaVM* runningJvm() {
    std::lock_guard<std::mutex> l(gStartMu);
    return gVm;
}

JNIEnv* jniEnv() {
    JavaVM* vm = gVm;
    if (!vm) throw JvmError("no JVM runs in this process");
    JNIEnv* e = nullptr;
    jint r = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_10);
    if (r == JNI_OK) return e;
    if (r != JNI_EDETACHED) throw JvmError("JNI GetEnv gave " + std::to_string(r));
    JavaVMAttachArgs a{JNI_VERSION_10, const_cast<char*>("fireworks-native"), nullptr};
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&e), &a) != JNI_OK)
        throw JvmError("cannot attach this thread to the JVM");
    tDetach.attached = true;
    return e;
}

void setJvmOutput(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> l(gOutMu);
    gOut = std::move(sink);
}

// The exception is cleared at once, since most JNI calls are not allowed while one is pending. If
// toString() throws in its turn, the second ExceptionClear drops that and the fixed text is
// returned.
std::string takeException(JNIEnv* e) {
    jthrowable t = e->ExceptionOccurred();
    if (!t) return "";
    e->ExceptionClear();
    std::string text = "a Java exception";
    jclass cls = e->FindClass("java/lang/Throwable");
    jmethodID toString = cls ? e->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto s = static_cast<jstring>(e->CallObjectMethod(t, toString));
        if (!e->ExceptionCheck() && s) text = fromJava(e, s);
        if (s) e->DeleteLocalRef(s);
    }
    e->ExceptionClear();
    if (cls) e->DeleteLocalRef(cls);
    e->DeleteLocalRef(t);
    return text;
}

// Decodes UTF-8 by hand because NewStringUTF expects Java's modified form, which differs for
// characters above U+FFFF. Malformed bytes do not fail the call but turn into U+FFFD. The result
// is a local reference, or null when Java has no memory for it.
jstring toJava(JNIEnv* e, const std::string& s) {
    std::u16string u;
    u.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1f, n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0f, n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07, n = 4;
        } else {
            cp = 0xfffd, n = 1;
        }
        if (n > 1) {
            if (i + n > s.size()) {
                cp = 0xfffd, n = 1;
            } else {
                for (size_t k = 1; k < n; ++k) {
                    auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 2) {
                        // Only the bytes before the bad one are consumed, so that one is read
                        // again as a lead byte: E4 41 gives U+FFFD and then A.
                        cp = 0xfffd, n = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3f);
                }
            }
        }
        i += n;
        if (cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) cp = 0xfffd;
        if (cp >= 0x10000) {
            // A surrogate pair carries 20 bits: U+1F600 leaves 0xF600, which splits into D83D and
            // DE00.
            cp -= 0x10000;
            u.push_back(char16_t(0xd800 + (cp >> 10)));
            u.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            u.push_back(char16_t(cp));
        }
    }
    return e->NewString(reinterpret_cast<const jchar*>(u.data()), jsize(u.size()));
}

std::string fromJava(JNIEnv* e, jstring s) {
    if (!s) return "";
    jsize n = e->GetStringLength(s);
    std::u16string u(size_t(n), u'\0');
    // Copies the characters out, so nothing has to be released afterwards.
    e->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(u.data()));
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        // Two halves are joined only when a low one follows a high one; a half on its own becomes
        // U+FFFD, as UTF-8 has no form for it.
        if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < u.size() && u[i + 1] >= 0xdc00 && u[i + 1] < 0xe000) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (u[i + 1] - 0xdc00);
            ++i;
        } else if (cp >= 0xd800 && cp < 0xe000) {
            cp = 0xfffd;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            // U+4E2D, for example, becomes the bytes E4 B8 AD.
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

}  // namespace host::jvm
