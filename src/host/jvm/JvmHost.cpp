/*
 * Runs the Java host activity inside a JVM and joins it to the engine in both directions. Java
 * reaches the engine through the registered native functions, which find the world in one
 * mutex-guarded record that is emptied again on unbinding. The publisher layer reaches Java
 * through the installed runtime, which wraps the current activity so that a hook sees a call's
 * name and arguments before it is forwarded. The overlay reads a cached copy of the Java screen,
 * refreshed after each tick or tap it passes on. Construction starts the JVM, binds the natives,
 * creates the activity and only then installs the runtime and builds the overlay.
 */
#include "host/jvm/JvmHost.h"

#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "host/HostOverlay.h"
#include "host/HostScreen.h"
#include "host/jvm/JniObject.h"

namespace host::jvm {

namespace {

// What the engine's natives reach. Java threads may send at any time, so the world
// is read under the lock and is gone before the world goes.
struct Natives {
    // Guards both fields below. It is not recursive, so code running under it must not call back
    // into a native that takes it.
    std::mutex mu;
    // Null while nothing is bound; the natives then answer with a default or do nothing.
    eng::World* world = nullptr;
    std::function<void(const std::string&)> openPage;
};
Natives& natives() {
    static Natives n;
    return n;
}

// Gives 0.0 when no world is bound, so Java gets a number even before binding or after teardown.
jdouble JNICALL nativeRealtime(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> l(natives().mu);
    return natives().world ? natives().world->clock().realtimeSinceStartup : 0.0;
}
void JNICALL nativeQuit(JNIEnv*, jclass, jint code) {
    std::lock_guard<std::mutex> l(natives().mu);
    if (natives().world) natives().world->quit(code);
}
void JNICALL nativeOpenPage(JNIEnv* e, jclass, jstring page) {
    std::function<void(const std::string&)> open;
    {
        // Only the copy is made under the lock. The callback runs after it is released, so it may
        // itself lead to natives that take the same mutex.
        std::lock_guard<std::mutex> l(natives().mu);
        open = natives().openPage;
    }
    if (open) open(fromJava(e, page));
}
void JNICALL nativeLog(JNIEnv* e, jclass, jint level, jstring text) {
    std::string t = fromJava(e, text);
    // Level 2 is an error and 1 a warning; any other number is logged as plain text.
    if (level == 2)
        eng::error(t);
    else if (level == 1)
        eng::warning(t);
    else
        eng::log(t);
}
void JNICALL nativeSend(JNIEnv* e, jclass, jstring object, jstring method, jstring arg) {
    // The Java strings are converted before locking, which keeps the JNI work out of the time the
    // world is held.
    std::string o = fromJava(e, object), m = fromJava(e, method), a = fromJava(e, arg);
    std::lock_guard<std::mutex> l(natives().mu);
    if (natives().world) natives().world->nativeMessages().post(o, m, a);
}

// Registers the functions on one Java class, which must declare a native method for each name and
// signature. A missing class and a refused registration both end in a JvmError carrying the Java
// exception's text.
void registerOn(JNIEnv* e, const char* cls, const std::vector<JNINativeMethod>& methods) {
    jclass c = e->FindClass(cls);
    if (!c || e->RegisterNatives(c, methods.data(), jint(methods.size())) != 0) {
        std::string why = takeException(e);
        if (c) e->DeleteLocalRef(c);
        throw JvmError(std::string("the host's jar lacks the engine class ") + cls + ": " + why);
    }
    e->DeleteLocalRef(c);
}

/// A map argument as an object of its entries, as the in-process host traces it.
nlohmann::json mapJson(JNIEnv* e, jobject map) {
    nlohmann::json out = nlohmann::json::object();
    // The outer frame owns the class, set and array references, including those of the unnamed
    // FindClass results below; the pop at the end frees them together.
    e->PushLocalFrame(16);
    jclass mapClass = e->FindClass("java/util/Map");
    jmethodID keySet = e->GetMethodID(mapClass, "keySet", "()Ljava/util/Set;");
    jmethodID get = e->GetMethodID(mapClass, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    jmethodID toArray = e->GetMethodID(e->FindClass("java/util/Set"), "toArray", "()[Ljava/lang/Object;");
    jmethodID toString = e->GetMethodID(e->FindClass("java/lang/Object"), "toString", "()Ljava/lang/String;");
    jobject set = e->CallObjectMethod(map, keySet);
    auto keys = set && !e->ExceptionCheck() ? static_cast<jobjectArray>(e->CallObjectMethod(set, toArray)) : nullptr;
    jsize n = keys && !e->ExceptionCheck() ? e->GetArrayLength(keys) : 0;
    // Each entry gets a frame of its own, so local references do not pile up with the size of the
    // map. A pending exception ends the loop, since further JNI calls are not allowed until it is
    // cleared.
    for (jsize i = 0; i < n && !e->ExceptionCheck(); ++i) {
        e->PushLocalFrame(8);
        jobject k = e->GetObjectArrayElement(keys, i);
        jobject v = e->CallObjectMethod(map, get, k);
        // An entry with a null key or value is left out; the others are written as the toString
        // text of both sides.
        auto ks = k && v && !e->ExceptionCheck() ? static_cast<jstring>(e->CallObjectMethod(k, toString)) : nullptr;
        auto vs = ks && !e->ExceptionCheck() ? static_cast<jstring>(e->CallObjectMethod(v, toString)) : nullptr;
        if (vs && !e->ExceptionCheck()) out[fromJava(e, ks)] = fromJava(e, vs);
        e->PopLocalFrame(nullptr);
    }
    // Entries read before the exception stay in the result, so a failing map is traced in part.
    if (e->ExceptionCheck()) eng::error("JVM: cannot read a map for the trace: " + takeException(e));
    e->PopLocalFrame(nullptr);
    return out;
}

// Turns call arguments into a JSON array of the same length and order. Strings and integers stay
// as they are, a Java map becomes an object, and another object is shown by its class name.
nlohmann::json argsJson(const std::vector<Kf::NativeArg>& args) {
    nlohmann::json out = nlohmann::json::array();
    for (const Kf::NativeArg& a : args) {
        if (auto* s = std::get_if<std::string>(&a)) {
            out.push_back(*s);
        } else if (auto* i = std::get_if<int32_t>(&a)) {
            out.push_back(*i);
        } else if (auto* o = std::get_if<Kf::NativeObjectPtr>(&a); o && *o) {
            // A native object that is not a JniObject gives null here and is traced by class name,
            // as it has no Java reference to test.
            auto* j = dynamic_cast<JniObject*>(o->get());
            JNIEnv* e = jniEnv();
            jclass mapClass = e->FindClass("java/util/Map");
            bool isMap = j && e->IsInstanceOf(j->get(), mapClass);
            e->DeleteLocalRef(mapClass);
            if (isMap)
                out.push_back(mapJson(e, j->get()));
            else
                out.push_back((*o)->ClassName());
        } else {
            // A null object pointer also ends here, so it keeps its place in the array as a JSON
            // null.
            out.push_back(nullptr);
        }
    }
    return out;
}

/// The activity as the publisher reads it, with each call reported before it goes.
class TracedActivity : public Kf::NativeObject {
public:
    TracedActivity(Kf::NativeObjectPtr inner, std::shared_ptr<HostHooks> hooks)
        : inner_(std::move(inner)), hooks_(std::move(hooks)) {}
    std::string ClassName() const override { return inner_->ClassName(); }
    Kf::NativeValue Call(const std::string& method, const std::vector<Kf::NativeArg>& args) override {
        // Runs on the calling thread before the Java method, so a call that then throws has still
        // been reported.
        if (hooks_->onCall) hooks_->onCall(method, argsJson(args));
        return inner_->Call(method, args);
    }

private:
    Kf::NativeObjectPtr inner_;
    std::shared_ptr<HostHooks> hooks_;
};

}  // namespace

class TracingRuntime : public JniRuntime {
public:
    // Shared with every TracedActivity handed out. Replacing the contents rather than the pointer
    // lets activities obtained earlier follow new hooks.
    std::shared_ptr<HostHooks> hooks = std::make_shared<HostHooks>();
    Kf::NativeObjectPtr GetStaticField(const std::string& cls, const std::string& field) override {
        // Only the player class's currentActivity is wrapped; other fields, and a null activity,
        // pass through unchanged.
        Kf::NativeObjectPtr o = JniRuntime::GetStaticField(cls, field);
        if (o && cls == Kf::NativeRuntime::kPlayerClass && field == "currentActivity")
            return std::make_shared<TracedActivity>(o, hooks);
        return o;
    }
};

/// The overlay's view of the Java activity: a copy of what it shows, taken after
/// every step and tap.
class JvmActivity : public HostScreen {
public:
    JvmActivity(std::shared_ptr<JniObject> java, HostConfig cfg) : java_(std::move(java)), cfg_(std::move(cfg)) {}

    const std::optional<FullScreenAd>& fullScreenAd() const override { return ad_; }
    const std::map<std::string, NativeBox>& nativeAds() const override { return natives_; }
    bool bannerShown() const override { return banner_; }
    bool exitDialogShown() const override { return exitDialog_; }
    bool debugDialogShown() const override { return debugDialog_; }
    double videoSecondsLeft() const override { return videoLeft_; }
    const std::deque<std::string>& recentEvents() const override { return recent_; }
    const HostConfig& config() const override { return cfg_; }
    // Asks Java directly instead of reading the cached copy. An answer that is not a boolean
    // counts as not ready.
    bool adReady(const std::string& position) const override {
        Kf::NativeValue v = send("isAdReady", {position});
        return std::holds_alternative<bool>(v) && std::get<bool>(v);
    }
    void tick() override { act("tick"); }
    void closeFullScreenAd() override { act("closeFullScreenAd"); }
    void exitDialogQuit() override { act("exitDialogQuit"); }
    void exitDialogCancel() override { act("exitDialogCancel"); }
    void closeDebugDialog() override { act("closeDebugDialog"); }

    JniObject& java() { return *java_; }

private:
    // Logs a NativeError and returns a default value, so a failed call does not break the overlay.
    Kf::NativeValue send(const std::string& method, const std::vector<Kf::NativeArg>& args = {}) const {
        try {
            return java_->Call(method, args);
        } catch (const Kf::NativeError& e) {
            eng::error(e.what());
            return {};
        }
    }
    // The copy is refreshed even if the call failed, so the overlay shows the state Java is really
    // in.
    void act(const std::string& method) {
        send(method);
        refresh();
    }
    void refresh();

    std::shared_ptr<JniObject> java_;
    HostConfig cfg_;
    std::optional<FullScreenAd> ad_;
    std::map<std::string, NativeBox> natives_;
    bool banner_ = false, exitDialog_ = false, debugDialog_ = false;
    double videoLeft_ = 0;
    std::deque<std::string> recent_;
};

// Reads screenState, a flat string array: ad position (empty for none), "1" for a rewarded ad,
// video seconds left, banner, exit dialog, debug dialog, number of native ads, then five strings
// per native ad and finally the recent events. With two native ads, their strings fill indexes 7
// to 16 and events start at 17.
void JvmActivity::refresh() {
    JNIEnv* e = jniEnv();
    e->PushLocalFrame(16);
    jclass c = e->GetObjectClass(java_->get());
    jmethodID m = e->GetMethodID(c, "screenState", "()[Ljava/lang/String;");
    auto arr = m ? static_cast<jobjectArray>(e->CallObjectMethod(java_->get(), m)) : nullptr;
    std::vector<std::string> s;
    if (arr && !e->ExceptionCheck())
        for (jsize i = 0, n = e->GetArrayLength(arr); i < n; ++i) {
            auto str = static_cast<jstring>(e->GetObjectArrayElement(arr, i));
            s.push_back(fromJava(e, str));
            // Freed at once because the array can hold more strings than the 16 references the
            // frame was sized for.
            e->DeleteLocalRef(str);
        }
    if (e->ExceptionCheck()) eng::error("JVM: the host's screen could not be read: " + takeException(e));
    e->PopLocalFrame(nullptr);
    // A failed or short read keeps the previous copy whole instead of clearing part of it.
    if (s.size() < 7) return;
    if (s[0].empty())
        ad_.reset();
    else
        ad_ = FullScreenAd{s[0], s[1] == "1" ? AdKind::Rewarded : AdKind::Interstitial, 0};
    videoLeft_ = std::stod(s[2]);
    banner_ = s[3] == "1";
    exitDialog_ = s[4] == "1";
    debugDialog_ = s[5] == "1";
    size_t n = std::stoul(s[6]), at = 7;
    natives_.clear();
    // The bound check stops at the last complete group of five, even when the count promises more.
    for (size_t i = 0; i < n && at + 5 <= s.size(); ++i, at += 5)
        natives_[s[at]] = NativeBox{std::stoi(s[at + 1]), std::stoi(s[at + 2]), std::stoi(s[at + 3]),
                                    std::stoi(s[at + 4])};
    recent_.assign(s.begin() + long(std::min(at, s.size())), s.end());
}

void bindNatives(eng::World* w) {
    {
        std::lock_guard<std::mutex> l(natives().mu);
        // The world is set before registration, so a native called as soon as it is registered
        // already finds it.
        natives().world = w;
        // Unbinding leaves the Java methods registered; they simply find no world and no page
        // callback.
        if (!w) natives().openPage = nullptr;
    }
    if (!w) return;
    JNIEnv* e = jniEnv();
    // The casts are there because the desktop JNI header declares the name and signature as
    // non-const char pointers.
    registerOn(e, "fw/engine/player/Player",
               {{const_cast<char*>("realtimeSinceStartup"), const_cast<char*>("()D"),
                 reinterpret_cast<void*>(&nativeRealtime)},
                {const_cast<char*>("quit"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(&nativeQuit)},
                {const_cast<char*>("openPage"), const_cast<char*>("(Ljava/lang/String;)V"),
                 reinterpret_cast<void*>(&nativeOpenPage)},
                {const_cast<char*>("log"), const_cast<char*>("(ILjava/lang/String;)V"),
                 reinterpret_cast<void*>(&nativeLog)}});
    registerOn(e, "fw/engine/player/NativeMessage",
               {{const_cast<char*>("send"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                 reinterpret_cast<void*>(&nativeSend)}});
}

JvmHost::JvmHost(eng::World& w, HostConfig cfg, StatsLog stats, const JvmSettings& settings) {
    startJvm(settings);
    bindNatives(&w);
    JNIEnv* e = jniEnv();
    e->PushLocalFrame(16);
    jclass c = e->FindClass("fw/host/DesktopActivity");
    jmethodID init = c ? e->GetMethodID(c, "<init>", "(Ljava/lang/String;ZZIDDLjava/lang/String;)V") : nullptr;
    // The arguments must follow the signature above in order and type: string, two booleans, int,
    // two doubles, string.
    jobject a = init ? e->NewObject(c, init, toJava(e, cfg.channel), jboolean(cfg.sdkDebug),
                                    jboolean(cfg.ownExitDialog), jint(cfg.ads), jdouble(cfg.slowReadySeconds),
                                    jdouble(cfg.videoSeconds), toJava(e, stats.path()))
                     : nullptr;
    if (!a || e->ExceptionCheck()) {
        // The exception is taken first, as its text is needed for the error thrown after the
        // cleanup.
        std::string why = takeException(e);
        e->PopLocalFrame(nullptr);
        bindNatives(nullptr);
        throw JvmError("the host's jar has no usable fw.host.DesktopActivity: " + why);
    }
    // JniObject takes a global reference, so the activity outlives the local frame popped next.
    auto java = std::make_shared<JniObject>(e, a);
    e->PopLocalFrame(nullptr);
    try {
        // Runs with the natives already bound, so onCreate may use the clock, log or message
        // queue.
        java->Call("onCreate", {});
    } catch (const Kf::NativeError& err) {
        bindNatives(nullptr);
        throw JvmError(std::string("the host's jar is not this game's: ") + err.what());
    }
    activity_ = std::make_shared<JvmActivity>(java, std::move(cfg));
    runtime_ = std::make_shared<TracingRuntime>();
    Kf::NativeRuntime::Install(runtime_);
    eng::SceneObject* o = w.createObject("HostOverlay");
    // Keeps the overlay when the game loads another scene.
    o->keepAcrossLoads = true;
    o->addComponent<HostOverlay>()->build(activity_);
}

// Tracing stops first, so calls made during shutdown are not reported. onDestroy runs while the
// natives are still bound; unbinding then waits for any native holding the lock, and the runtime
// is cleared last.
JvmHost::~JvmHost() {
    runtime_->hooks->onCall = nullptr;
    try {
        activity_->java().Call("onDestroy", {});
    } catch (const Kf::NativeError& e) {
        eng::error(e.what());
    }
    bindNatives(nullptr);
    Kf::NativeRuntime::Clear();
}

// The page callback is copied into the locked record, where Java threads read it, before the whole
// set is moved into the object shared with the traced activities.
void JvmHost::setHooks(HostHooks hooks) {
    {
        std::lock_guard<std::mutex> l(natives().mu);
        natives().openPage = hooks.openPage;
    }
    *runtime_->hooks = std::move(hooks);
}

}  // namespace host::jvm
