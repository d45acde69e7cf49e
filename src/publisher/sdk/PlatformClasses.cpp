// Every platform implementation of the publisher managers, by the full name the
// singleton base composes.
#include <memory>

#include "publisher/sdk/ADBase.h"
#include "publisher/sdk/Extend/ClassRegistry.h"
#include "publisher/sdk/ServiceBases.h"

namespace Kf::Extend {

namespace {
template <class T>
PlatformFactory make() {
    return [] { return std::make_shared<T>(); };
}
}  // namespace

std::map<std::string, PlatformFactory> builtinPlatformClasses() {
    return {
        {"Kf.ADAndroid", make<ADAndroid>()},     {"Kf.ADPc", make<ADPc>()},
        {"Kf.CoreAndroid", make<CoreAndroid>()}, {"Kf.CorePc", make<CorePc>()},
        {"Kf.PayAndroid", make<PayAndroid>()},   {"Kf.PayPc", make<PayPc>()},
        {"Kf.ToolAndroid", make<ToolAndroid>()}, {"Kf.ToolPc", make<ToolPc>()},
        {"Kf.TjAndroid", make<TjAndroid>()},     {"Kf.TjPc", make<TjPc>()},
    };
}

}  // namespace Kf::Extend
