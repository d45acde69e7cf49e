// Every platform implementation of the publisher managers, by the full name the
// singleton base composes.
#include <memory>

#include "publisher/sdk/ADBase.h"
#include "publisher/sdk/Extend/ClassRegistry.h"

namespace Kf::Extend {

namespace {
template <class T>
PlatformFactory make() {
    return [] { return std::make_shared<T>(); };
}
}  // namespace

std::map<std::string, PlatformFactory> builtinPlatformClasses() {
    return {
        {"Kf.ADAndroid", make<ADAndroid>()},
        {"Kf.ADPc", make<ADPc>()},
    };
}

}  // namespace Kf::Extend
