/*
 * Holds what the singleton templates share: printed type names, detection of a changed world, and
 * a list of reset functions that resetAllSingletons runs in the order they were added.
 */
#include "publisher/sdk/Extend/SingletonSupport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/scene/World.h"

namespace Kf::Extend {

namespace {

std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> r;
    return r;
}

}  // namespace

std::string fullTypeName(const std::type_info& t) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && d ? d.get() : t.name();
    // Classes local to one file print as plain names.
    const std::string anon = "(anonymous namespace)::";
    for (size_t p; (p = s.find(anon)) != std::string::npos;) s.erase(p, anon.size());
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool newWorld(uint64_t& seen) {
    // No world counts as id 0, so a `seen` that is still 0 reports no change.
    uint64_t id = eng::hasWorld() ? eng::world().id() : 0;
    if (id == seen) return false;
    seen = id;
    return true;
}

void addSingletonReset(void (*reset)()) {
    resets().push_back(reset);
}

void resetAllSingletons() {
    // The list is kept after the run because each class registers only once; emptying it would
    // disable later resets.
    for (auto r : resets()) r();
}

}  // namespace Kf::Extend
