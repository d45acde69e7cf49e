/*
 * Keeps a table from full class name to factory, and Create runs the factory it finds.
 */
#include "publisher/sdk/Extend/ClassRegistry.h"

#include <map>

namespace Kf::Extend {

namespace {

std::map<std::string, PlatformFactory>& classes() {
    // Built-in classes load on first use, so a Register under the same name replaces one.
    static std::map<std::string, PlatformFactory> c = builtinPlatformClasses();
    return c;
}

}  // namespace

void ClassRegistry::Register(const std::string& fullName, PlatformFactory make) {
    classes()[fullName] = std::move(make);
}

std::shared_ptr<PlatformObject> ClassRegistry::Create(const std::string& fullName) {
    auto it = classes().find(fullName);
    return it == classes().end() ? nullptr : it->second();
}

}  // namespace Kf::Extend
