/*
 * Answers field reads and object creation from one mutex-guarded table, or from a provider while
 * one is installed. The provider replaces the table completely: its nullptr is returned as it is,
 * with no second lookup. Writes still go to the table and count again once the provider is
 * removed.
 */
#include "publisher/sdk/NativeRuntime.h"

#include <map>
#include <mutex>

namespace Kf {

namespace {

struct Runtime {
    std::mutex mu;
    std::map<std::pair<std::string, std::string>, NativeObjectPtr> fields;
    std::map<std::string, std::function<NativeObjectPtr()>> classes;
    std::shared_ptr<NativeRuntimeProvider> provider;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

}  // namespace

void NativeRuntime::SetStaticField(const std::string& cls, const std::string& field, NativeObjectPtr value) {
    std::lock_guard<std::mutex> l(rt().mu);
    rt().fields[{cls, field}] = std::move(value);
}

NativeObjectPtr NativeRuntime::GetStaticField(const std::string& cls, const std::string& field) {
    std::unique_lock<std::mutex> l(rt().mu);
    // This copy keeps the provider alive if another thread replaces it after the unlock. The mutex
    // is not recursive, so a provider calling back into this class would deadlock if it were still
    // held.
    if (auto p = rt().provider) {
        l.unlock();
        return p->GetStaticField(cls, field);
    }
    auto it = rt().fields.find({cls, field});
    return it == rt().fields.end() ? nullptr : it->second;
}

void NativeRuntime::RegisterClass(const std::string& cls, std::function<NativeObjectPtr()> make) {
    std::lock_guard<std::mutex> l(rt().mu);
    rt().classes[cls] = std::move(make);
}

NativeObjectPtr NativeRuntime::NewObject(const std::string& cls) {
    std::function<NativeObjectPtr()> make;
    {
        std::unique_lock<std::mutex> l(rt().mu);
        if (auto p = rt().provider) {
            l.unlock();
            return p->NewObject(cls);
        }
        auto it = rt().classes.find(cls);
        if (it == rt().classes.end()) return nullptr;
        // Copied so that the factory can run after the lock is released, even if its entry is
        // replaced meanwhile.
        make = it->second;
    }
    return make();
}

void NativeRuntime::Install(std::shared_ptr<NativeRuntimeProvider> p) {
    std::lock_guard<std::mutex> l(rt().mu);
    rt().provider = std::move(p);
}

void NativeRuntime::Clear() {
    // Locals are destroyed in reverse order, so this must stay declared before the guard.
    std::shared_ptr<NativeRuntimeProvider> gone;  // released outside the lock
    std::lock_guard<std::mutex> l(rt().mu);
    rt().fields.clear();
    rt().classes.clear();
    gone.swap(rt().provider);
}

}  // namespace Kf
